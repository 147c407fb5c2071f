#pragma once
// How a reservation's ledger is stored: the write that replaces its `transactions` (each
// `datetime` as a timestamp) and sets the payment status the record's own rule gives. Shared
// by the payment endpoints and the demo seed.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "firestore/documents.hpp"

namespace lc::api::payments {

// `reservation` is the plain record with its `id`; `transactions` its new ledger.
firestore::Write ledger_write(const firestore::Engine& engine, std::string_view uid,
                              nlohmann::json reservation, const nlohmann::json& transactions,
                              std::int64_t now_seconds);

}  // namespace lc::api::payments
