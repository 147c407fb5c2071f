#pragma once
// The company API's commercial partner program (routes and bodies: ../README.md):
//
// GET  commercial-partners/applications                 -> {applications}, newest first
// GET  commercial-partners/drafts/{companyProfileId}    -> {draft} (null when none)
// PUT  commercial-partners/drafts/{companyProfileId}    draft body -> {draft}
// POST commercial-partners/applications                 application body -> {application}
//
// Applications live in users/{uid}/commercial-partner-applications (one per company profile; a
// resubmission replaces it under the same id), drafts in users/{uid}/commercial-partner-drafts
// keyed by the profile id. Both are written by the server only.

#include <vector>

#include "api/framework.hpp"

namespace lc {
struct Services;
}

namespace lc::api::commercial {

inline constexpr const char* drafts_collection = "commercial-partner-drafts";

std::vector<Endpoint> endpoints();

// The review desk's decision, test-only: POST /__tovra/test/commercial-partners/review
// {tenantUid | tenantEmail, applicationId, status, reviewNotes?, paymentStatus?,
// tlcFunctionsEnabled?} sets the application's status and mirrors it onto its company
// profile's `commercialPartner`. Does nothing unless the server runs with --test-hooks.
void register_test_hooks(Services& services);

}  // namespace lc::api::commercial
