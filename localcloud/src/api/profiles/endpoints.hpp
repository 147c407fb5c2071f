#pragma once
// The company API's company-profile lifecycle endpoints beyond create and update: the deletion
// preflight and the deletion (deletion.hpp) and the website and terms address check
// (terms_url.hpp); and the flush that refreshes the copies partners keep of the company's
// profiles and fleet.
// Routes and bodies: README.md.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::profiles {

std::vector<Endpoint> endpoints();

// PATCH users/{uid}/flush-update, registered with the other company resources: rewrites, in
// every linked partner's relationship document about the company, the copies of its company
// profiles and fleet (vehicles without their documents and licences). Partners no longer
// linked on their side are skipped.
Reply flush_partner_copies(Context& context);

}  // namespace lc::api::profiles
