#pragma once
// The demo data the reports studio and the TLC files read: TLC-dispatched trips with offers and
// job logs over the last four months, the operator's account, and two commercial partners and a
// booker with approved applications and trips of their own.

#include <cstdint>
#include <string>
#include <tl/expected.hpp>

#include "auth/accounts.hpp"
#include "firestore/documents.hpp"
#include "store/sqlite.hpp"

namespace lc::cli {

tl::expected<void, std::string> seed_report_trips(store::Database& database,
                                                  firestore::Engine& engine,
                                                  auth::Accounts& accounts,
                                                  const std::string& company_uid,
                                                  std::int64_t now_seconds);

}  // namespace lc::cli
