/*
 * Reads and changes a reservation's ledger, a JSON list whose entries may come in older shapes.
 * Amounts may be numbers or numeric text, names may sit in id, transactionId or a callback, and
 * refunds may be a list or a single total. The lookups (find_entry, entry_id, manual_method)
 * accept any of these shapes. apply_refund writes both the entry's refunds list and a new refund
 * entry, so refundable_cents gives the same answer whichever record it reads. Ids come from
 * positions, TR-1 for the first entry, so appending never changes an earlier entry's name.
 */
#include "api/payments/ledger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "api/reservations/record_rules.hpp"

namespace lc::api::payments {

namespace {

using reservations::lower_ascii;
using reservations::text_member;

// Numbers and numeric text both count when they are finite; text must parse in full, so "12.5"
// gives 12.5 while "12abc", "" and "inf" give nothing.
std::optional<double> number_member(const nlohmann::json& entry, std::string_view name) {
    if (!entry.is_object()) return std::nullopt;
    auto it = entry.find(name);
    if (it == entry.end()) return std::nullopt;
    if (it->is_number()) {
        const double value = it->get<double>();
        return std::isfinite(value) ? std::optional(value) : std::nullopt;
    }
    if (it->is_string()) {
        char* end = nullptr;
        const std::string& text = it->get_ref<const std::string&>();
        const double value = std::strtod(text.c_str(), &end);
        if (!text.empty() && end == text.c_str() + text.size() && std::isfinite(value))
            return value;
    }
    return std::nullopt;
}

// The names an entry is known by, most specific first.
std::vector<std::string> names_of(const nlohmann::json& entry) {
    std::vector<std::string> names;
    // Empty members are skipped, so an entry that has only a transactionId is known by that name
    // alone.
    for (const char* member : {"id", "transactionId"}) {
        if (auto name = text_member(entry, member); !name.empty()) names.push_back(name);
    }
    if (auto callback = entry.find("callback");
        entry.is_object() && callback != entry.end() && callback->is_object()) {
        if (auto name = text_member(*callback, "id"); !name.empty()) names.push_back(name);
    }
    return names;
}

}  // namespace

std::string position_id(std::size_t index) {
    return fmt::format("TR-{}", index + 1);
}

std::string new_entry_id(const nlohmann::json& transactions) {
    const std::size_t size = transactions.is_array() ? transactions.size() : 0;
    // This is the 1-based position of the entry about to be appended: with three entries it is
    // "TR-4".
    std::string id = position_id(size);
    for (std::size_t attempt = 1;; ++attempt) {
        bool taken = false;
        for (std::size_t i = 0; i < size && !taken; ++i)
            taken = text_member(transactions[i], "id") == id;
        if (!taken) return id;
        // A clash gets a suffix: when an older entry already holds "TR-4", the candidates are
        // "TR-4-1", "TR-4-2" and so on until one is free; the loop ends because only a finite
        // number of ids are taken.
        id = fmt::format("{}-{}", position_id(size), attempt);
    }
}

std::string entry_id(const nlohmann::json& transactions, std::size_t index) {
    auto id = text_member(transactions[index], "id");
    return id.empty() ? position_id(index) : id;
}

std::int64_t to_cents(double amount) {
    // Rounds half away from zero and absorbs float error: 25.5 gives 2550 and 0.1 gives 10.
    return std::llround(amount * 100.0);
}

std::int64_t amount_cents(const nlohmann::json& entry) {
    // amount wins over paidAmount, and a non-numeric amount falls through to paidAmount; negative
    // values count by their size, so -30 gives 3000.
    for (const char* member : {"amount", "paidAmount"}) {
        if (auto amount = number_member(entry, member)) return std::llabs(to_cents(*amount));
    }
    return 0;
}

std::string manual_method(const nlohmann::json& entry) {
    // The first non-empty member decides: paymentMethod "credit-card" with type "cash" gives "",
    // because the later members are not read once one is found. The text is trimmed and
    // lowercased, so " Cash " gives "cash".
    for (const char* member : {"paymentMethod", "type", "gateway"}) {
        auto method = lower_ascii(reservations::trimmed(text_member(entry, member)));
        if (method.empty()) continue;
        if (method == "cash" || method == "check" || method == "invoice") return method;
        return {};
    }
    return {};
}

bool is_refund(const nlohmann::json& entry) {
    const auto action = lower_ascii(text_member(entry, "action"));
    // An action member decides on its own; only when there is none does a type containing "refund"
    // count, such as "Partial Refund".
    if (!action.empty()) return action == "refund";
    return lower_ascii(text_member(entry, "type")).find("refund") != std::string::npos;
}

bool is_collect(const nlohmann::json& entry) {
    return lower_ascii(text_member(entry, "action")) == "collect";
}

bool flag(const nlohmann::json& entry, std::string_view member) {
    if (!entry.is_object()) return false;
    auto it = entry.find(member);
    // Only a JSON true counts; the text "true" or a missing member gives false.
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::size_t> find_entry(const nlohmann::json& transactions,
                                      const nlohmann::json& sent, std::string_view position_name) {
    if (!transactions.is_array()) return std::nullopt;
    // The sent entry's names are tried most specific first, and each one against every entry, so
    // an id match anywhere beats a transactionId match.
    for (const auto& name : names_of(sent)) {
        for (std::size_t i = 0; i < transactions.size(); ++i) {
            const auto names = names_of(transactions[i]);
            if (std::find(names.begin(), names.end(), name) != names.end()) return i;
        }
    }
    // Without names, the position the workspace counted, when the content agrees.
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        if (position_id(i) != position_name) continue;
        const auto& entry = transactions[i];
        // Entries that have names are never matched by position, so a stale position cannot pick a
        // named entry.
        if (names_of(entry).empty() && amount_cents(entry) == amount_cents(sent)) return i;
    }
    return std::nullopt;
}

std::int64_t refundable_cents(const nlohmann::json& transactions, std::size_t index) {
    const auto& entry = transactions[index];
    std::int64_t listed = 0;
    // Only number elements of refunds count; refundAmount is read only when there is no list, and
    // refundedAmount only when there is neither.
    if (auto refunds = entry.find("refunds"); refunds != entry.end() && refunds->is_array()) {
        for (const auto& value : *refunds) {
            if (value.is_number()) listed += std::llabs(to_cents(value.get<double>()));
        }
    } else if (auto amount = number_member(entry, "refundAmount")) {
        listed = std::llabs(to_cents(*amount));
    } else if (auto older = number_member(entry, "refundedAmount")) {
        listed = std::llabs(to_cents(*older));
    }
    const std::string name = entry_id(transactions, index);
    std::int64_t naming = 0;
    // Refund entries that are deleted, or that name another entry, are not counted.
    for (const auto& other : transactions) {
        if (is_refund(other) && !flag(other, "deleted") &&
            text_member(other, "refundedId") == name) {
            naming += amount_cents(other);
        }
    }
    // A refunded flag with no recorded amount at all means the entry is fully refunded.
    if (flag(entry, "refunded") && listed == 0 && naming == 0) return 0;
    // The larger record wins, so a refund that is both listed and present as an entry counts once:
    // amount 8000 with refunds [30] and one 30.00 refund entry naming it gives 8000 - 3000 = 5000.
    return std::max<std::int64_t>(0, amount_cents(entry) - std::max(listed, naming));
}

void apply_refund(nlohmann::json& transactions, std::size_t index, std::int64_t cents,
                  nlohmann::json refund) {
    // This is computed before any change. Callers must keep cents within refundable_cents, as
    // refund_payment does; otherwise remainder goes negative and the entry is marked fully
    // refunded.
    const std::int64_t remainder = refundable_cents(transactions, index) - cents;
    auto& entry = transactions[index];
    const double amount = static_cast<double>(cents) / 100.0;
    if (!entry.contains("refunds") || !entry["refunds"].is_array()) {
        // Refunds recorded before the list existed stay counted.
        const std::int64_t earlier = amount_cents(entry) - (remainder + cents);
        entry["refunds"] = nlohmann::json::array();
        if (earlier > 0) entry["refunds"].push_back(static_cast<double>(earlier) / 100.0);
    }
    entry["refunds"].push_back(amount);
    entry["refunded"] = remainder <= 0;
    entry["partiallyRefunded"] = remainder > 0;
    refund["action"] = "refund";
    refund["amount"] = amount;
    // Both ids are taken before push_back: new_entry_id then sees the list without the refund, so
    // the refund gets the next position, and `entry` is not used after the append.
    refund["refundedId"] = entry_id(transactions, index);
    refund["partial"] = remainder > 0;
    refund["status"] = "SUCCESS";
    refund["id"] = new_entry_id(transactions);
    transactions.push_back(std::move(refund));
}

}  // namespace lc::api::payments
