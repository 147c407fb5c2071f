#pragma once
// The company API's company-profile lifecycle endpoints beyond create and update: the deletion
// preflight and the deletion (deletion.hpp), the flush that refreshes the copies partners keep
// of the company's profiles and fleet, and the website and terms address check (terms_url.hpp).
// Routes and bodies: README.md.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::profiles {

std::vector<Endpoint> endpoints();

}  // namespace lc::api::profiles
