#pragma once
// The demo company's own resources (seed/company.json): company profiles with covered areas,
// vehicle types with complete rate models, fleet, service types, add-ons, geofences, taxes,
// bonuses, overrides, merchant accounts, clients with passengers, communities, and the drivers
// and dispatchers linked to it (accounts of their own whose passwords are not printed: set one
// with `accounts set-password`).

#include <string>
#include <tl/expected.hpp>

#include "auth/accounts.hpp"
#include "firestore/documents.hpp"

namespace lc::cli {

// Runs after the global lists (vehicle-types, job-types) are written: the company's records
// refer to them by id. Ids of the company's records are fixed, so they stay the same across
// seedings. Single-threaded (the seed command).
tl::expected<void, std::string> seed_company(firestore::Engine& engine, auth::Accounts& accounts,
                                             const std::string& company_uid);

}  // namespace lc::cli
