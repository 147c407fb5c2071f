#pragma once
// The company API's operator endpoints of the reports studio and the audit center, answered
// only for the marketplace operator's own account (the operator review address, a setting:
// TOVRA_OPERATOR_EMAIL, "operator@tovra.local" when unset).
//
// GET admin/commercial-partner-reservations?from&to (Unix seconds)
//   -> {reservations: [reservation record + reportTlcRow, commercialPartnerMirror, ...]}
// GET admin/commercial-partners -> {applications: [every tenant's partner applications]}

#include <string>
#include <vector>

#include "api/framework.hpp"

namespace lc::api::reports {

std::vector<Endpoint> endpoints();

// The operator review address, trimmed and lower-cased.
std::string operator_review_address();

// Where a company keeps its commercial partner applications: users/{uid}/{this}.
inline constexpr const char* applications_collection = "commercial-partner-applications";

}  // namespace lc::api::reports
