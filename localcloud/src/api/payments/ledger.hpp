#pragma once
// A reservation's payment ledger (its `transactions` list) as the payment endpoints change it.
// Entries are only ever appended or marked, never removed, so that an entry's position, and the
// "TR-{position}" name the workspace gives it, stays the same for good. Pure functions over
// plain records.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lc::api::payments {

// "TR-" and the 1-based position.
std::string position_id(std::size_t index);
// The id of an entry appended now: its position id, unless an older entry already holds that.
std::string new_entry_id(const nlohmann::json& transactions);
// The entry's own `id`, else its position id.
std::string entry_id(const nlohmann::json& transactions, std::size_t index);

std::int64_t to_cents(double amount);
// The entry's amount in whole cents (|amount|, else |paidAmount|); 0 when none.
std::int64_t amount_cents(const nlohmann::json& entry);

// "cash", "check", "invoice", or "" for card payments.
std::string manual_method(const nlohmann::json& entry);
bool is_collect(const nlohmann::json& entry);
bool is_refund(const nlohmann::json& entry);
bool flag(const nlohmann::json& entry, std::string_view member);

// The entry the workspace means: the one whose `id` (else `transactionId`, else callback `id`)
// matches the sent transaction's, else the entry at `position_name` ("TR-n") when its amount
// agrees with the sent one. nullopt when no entry matches.
std::optional<std::size_t> find_entry(const nlohmann::json& transactions,
                                      const nlohmann::json& sent, std::string_view position_name);

// What is left to refund on a collect, in cents: its amount minus what its `refunds` list (or
// `refundAmount`/`refundedAmount`) says, or minus the refund entries that name it when they say
// more; never below 0.
std::int64_t refundable_cents(const nlohmann::json& transactions, std::size_t index);

// Appends a refund of `cents` of the entry at `index` and marks the entry `refunded` or
// `partiallyRefunded`, its `refunds` list holding every refunded amount. `refund` carries the
// new entry's other members (type, creator, datetime, ...).
void apply_refund(nlohmann::json& transactions, std::size_t index, std::int64_t cents,
                  nlohmann::json refund);

}  // namespace lc::api::payments
