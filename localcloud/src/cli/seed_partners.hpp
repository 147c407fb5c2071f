#pragma once
// The demo company's partner network: other companies, drivers and a dispatcher of the
// platform, each with a fixed code and a profile of its own, in every relationship state with
// the company (a new, a read and a rejected incoming request, outgoing requests, linked partners)
// and a few accounts not yet related, to find by code or e-mail. Their passwords are not
// printed: set one with `accounts set-password`.

#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "auth/accounts.hpp"
#include "firestore/documents.hpp"

namespace lc::cli {

// Runs after seed_company (the company's profiles exist). Single-threaded (the seed command).
tl::expected<void, std::string> seed_partners(firestore::Engine& engine, auth::Accounts& accounts,
                                              const std::string& company_uid, std::int64_t now_seconds);

}  // namespace lc::cli
