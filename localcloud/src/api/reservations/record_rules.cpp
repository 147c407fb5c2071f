/*
 * Derives display and payment facts from a plain reservation record held as nlohmann::json. These
 * are net paid cents from the transactions array, the price payments are measured against, the
 * payment label built from both, the list price, and identifiers and names read from several
 * alternative member spellings. Every lookup goes through member, which returns null for a
 * non-object or an absent name, so missing or wrongly typed members never throw. Each reader
 * instead falls back along a fixed chain of candidates. Amounts may arrive as JSON numbers or
 * numeric strings; number_of turns both into finite doubles, and money is counted in whole cents.
 */
#include "api/reservations/record_rules.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace lc::api::reservations {

namespace {

// Returns null both when `object` is not an object and when the name is absent, so callers can
// chain lookups without checking types first.
const nlohmann::json* member(const nlohmann::json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

const nlohmann::json* dotted(const nlohmann::json& object, std::string_view first,
                             std::string_view second) {
    const auto* outer = member(object, first);
    return outer ? member(*outer, second) : nullptr;
}

// A string is trimmed and must convert in full, so "12.5" gives 12.5 while "12x" and "" give
// nullopt. NaN and infinities are refused whether they arrive as numbers or as strings such as
// "nan".
std::optional<double> number_of(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) {
        double number = value->get<double>();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (value->is_string()) {
        const std::string text = trimmed(value->get<std::string>());
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        double number = std::strtod(text.c_str(), &end);
        if (end == text.c_str() + text.size() && std::isfinite(number)) return number;
    }
    return std::nullopt;
}

bool is_true(const nlohmann::json& object, std::string_view name) {
    const auto* value = member(object, name);
    return value && value->is_boolean() && value->get<bool>();
}

// Only an explicit boolean false in autoRate selects manual pricing; a missing, null, true or
// non-boolean autoRate keeps calculated pricing.
bool manual_pricing(const nlohmann::json& reservation) {
    const auto* automatic = member(reservation, "autoRate");
    return automatic && automatic->is_boolean() && !automatic->get<bool>();
}

const nlohmann::json* fare_member(const nlohmann::json& reservation, std::string_view fare,
                                  std::string_view name) {
    const auto* pack = member(reservation, fare);
    return pack && pack->is_object() ? member(*pack, name) : nullptr;
}

// The first of these names that is present and not null decides. If its value does not convert,
// the result is nullopt, and the later names are not tried.
std::optional<double> transaction_amount(const nlohmann::json& entry) {
    for (const char* name : {"amount", "paidAmount", "value"}) {
        if (const auto* value = member(entry, name); value && !value->is_null())
            return number_of(value);
    }
    return std::nullopt;
}

// The sign is dropped because callers decide the direction. Rounding rather than truncating keeps
// an amount such as 19.99 at 1999 cents even if the product lands just below it.
std::int64_t cents(double amount) {
    return std::llround(std::fabs(amount) * 100.0);
}

// This is a case-insensitive substring test, so statuses such as "Payment Failed" or
// "pending_review" both count as unsuccessful.
bool unsuccessful(const nlohmann::json& entry) {
    const std::string status = lower_ascii(text_member(entry, "status"));
    for (const char* word :
         {"failed", "declined", "error", "void", "deleted", "pending", "cancelled"}) {
        if (status.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::int64_t net_paid_cents(const nlohmann::json& transactions) {
    // A missing or non-array transactions value counts as nothing paid.
    if (!transactions.is_array()) return 0;
    struct Counted {
        const nlohmann::json* entry;
        std::int64_t cents;
        std::string name;
    };
    // Charges keep pointers into the caller's array; they are used only in the second pass of this
    // call.
    std::vector<Counted> charges;
    std::set<std::string> refunded_ids;
    std::int64_t net = 0;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        const auto& entry = transactions[i];
        if (!entry.is_object() || is_true(entry, "deleted") || is_true(entry, "voided") ||
            unsuccessful(entry))
            continue;
        auto amount = transaction_amount(entry);
        if (!amount) continue;
        // An entry counts as a refund when its action is "refund", when its type contains
        // "refund", or when its amount is negative. For example, both {amount:-20} and
        // {action:"refund",amount:20} subtract 2000 cents.
        const bool refund =
            lower_ascii(text_member(entry, "action")) == "refund" ||
            lower_ascii(text_member(entry, "type")).find("refund") != std::string::npos ||
            *amount < 0;
        if (refund) {
            net -= cents(*amount);
            // refundedId names the charge this refund reverses, so the second pass skips that
            // charge's own refund list and the money is taken off once.
            if (auto id = text_member(entry, "refundedId"); !id.empty()) refunded_ids.insert(id);
            continue;
        }
        net += cents(*amount);
        std::string name = text_member(entry, "id");
        // A charge without an id is named by its 1-based position, so the third entry becomes
        // "TR-3" and a refund with refundedId "TR-3" can still match it.
        if (name.empty()) name = fmt::format("TR-{}", i + 1);
        charges.push_back({&entry, cents(*amount), std::move(name)});
    }
    // The second pass subtracts refunds recorded on the charges themselves, for charges that no
    // separate refund entry has already covered.
    for (const auto& charge : charges) {
        if (refunded_ids.count(charge.name)) continue;
        std::int64_t listed = 0;
        bool any_listed = false;
        if (const auto* refunds = member(*charge.entry, "refunds");
            refunds && refunds->is_array()) {
            for (const auto& value : *refunds) {
                if (auto amount = number_of(&value)) {
                    listed += cents(*amount);
                    any_listed = true;
                }
            }
        }
        // Example: a 100.00 charge with refunds [30] subtracts 3000 whether or not it is flagged
        // refunded. A charge flagged refunded with no usable list subtracts all 10000, which
        // leaves it netting zero.
        if (is_true(*charge.entry, "refunded")) {
            net -= any_listed ? listed : charge.cents;
        } else if (any_listed) {
            net -= listed;
        }
    }
    return net;
}

// Manual pricing tries roundedPrice before price, and calculated pricing tries rateData's price
// first. The first candidate that is present and not null decides even when it is not numeric, in
// which case the result is 0.
double payment_target_price(const nlohmann::json& reservation) {
    std::vector<const nlohmann::json*> chain;
    if (manual_pricing(reservation)) {
        chain = {dotted(reservation, "manualRatesPack", "roundedPrice"),
                 dotted(reservation, "manualRatesPack", "price")};
    } else {
        chain = {fare_member(reservation, "rateData", "price"),
                 fare_member(reservation, "rateData", "roundedPrice"),
                 fare_member(reservation, "ratesPack", "price"),
                 member(reservation, "generatedPrice"), member(reservation, "price")};
    }
    for (const auto* candidate : chain) {
        if (candidate && !candidate->is_null()) return number_of(candidate).value_or(0.0);
    }
    return 0.0;
}

std::optional<std::string> payment_label(const nlohmann::json& reservation) {
    const auto* transactions = member(reservation, "transactions");
    // No transactions member, a non-array value or an empty array gives nullopt rather than
    // "Unpaid".
    if (!transactions || !transactions->is_array() || transactions->empty()) return std::nullopt;
    const std::int64_t net = net_paid_cents(*transactions);
    if (net <= 0) return "Unpaid";
    const std::int64_t target = std::llround(payment_target_price(reservation) * 100.0);
    // Example: a net of 5000 cents against a target of 45.50 (4550 cents) gives "Paid". A target
    // of 0 makes any positive net "Partially paid".
    return net >= target && target > 0 ? "Paid" : "Partially paid";
}

// Unlike payment_target_price, candidates that do not convert are skipped, and the chain also
// tries ratesPack.roundedPrice, fare and total.
std::optional<double> list_price(const nlohmann::json& reservation) {
    std::vector<const nlohmann::json*> chain;
    if (manual_pricing(reservation)) {
        chain = {dotted(reservation, "manualRatesPack", "roundedPrice"),
                 dotted(reservation, "manualRatesPack", "price")};
    } else {
        chain = {fare_member(reservation, "rateData", "price"),
                 fare_member(reservation, "rateData", "roundedPrice"),
                 fare_member(reservation, "ratesPack", "price"),
                 fare_member(reservation, "ratesPack", "roundedPrice"),
                 member(reservation, "generatedPrice"),
                 member(reservation, "fare"),
                 member(reservation, "total")};
    }
    for (const auto* candidate : chain) {
        if (auto number = number_of(candidate)) return number;
    }
    return std::nullopt;
}

std::string place_text(const nlohmann::json& place) {
    // A plain string is used as it is after trimming. Otherwise the first member whose trimmed
    // text is not blank wins, and a place with none gives "".
    if (place.is_string()) return trimmed(place.get<std::string>());
    for (const char* name : {"formatted_address", "formattedAddress", "address", "place_name",
                             "description", "name"}) {
        if (auto text = trimmed(text_member(place, name)); !text.empty()) return text;
    }
    return {};
}

std::string readable_text(const nlohmann::json& reservation) {
    const auto* readable = member(reservation, "readableId");
    if (!readable) return {};
    // An integer prints as digits. Other numbers use fmt's default form, so 1042.5 gives "1042.5".
    // A string is returned unchanged, and any other type gives "".
    if (readable->is_number_integer()) return std::to_string(readable->get<std::int64_t>());
    if (readable->is_number()) return fmt::format("{}", readable->get<double>());
    return readable->is_string() ? readable->get<std::string>() : std::string();
}

std::string company_profile_id_of(const nlohmann::json& reservation) {
    // An id or uid inside a companyProfile object takes precedence over the top-level
    // companyProfileId.
    if (const auto* profile = member(reservation, "companyProfile");
        profile && profile->is_object()) {
        for (const char* name : {"id", "uid"}) {
            if (auto id = text_member(*profile, name); !id.empty()) return id;
        }
    }
    return text_member(reservation, "companyProfileId");
}

std::string client_id_of(const nlohmann::json& reservation) {
    // The client is tried first, either as an object's id or uid or as a non-empty string. Then
    // come the top-level clientId and clientUid, and last the single passenger's clientId or uid.
    if (const auto* client = member(reservation, "client")) {
        if (client->is_object()) {
            for (const char* name : {"id", "uid"}) {
                if (auto id = text_member(*client, name); !id.empty()) return id;
            }
        } else if (client->is_string() && !client->get<std::string>().empty()) {
            return client->get<std::string>();
        }
    }
    for (const char* name : {"clientId", "clientUid"}) {
        if (auto id = text_member(reservation, name); !id.empty()) return id;
    }
    if (const auto* passenger = member(reservation, "passenger");
        passenger && passenger->is_object()) {
        for (const char* name : {"clientId", "uid"}) {
            if (auto id = text_member(*passenger, name); !id.empty()) return id;
        }
    }
    return {};
}

nlohmann::json lead_passenger(const nlohmann::json& reservation) {
    // A first entry that is not an object is ignored and the single passenger is tried instead.
    // When neither exists, an empty object is returned, so text lookups on the result simply give
    // "".
    if (const auto* passengers = member(reservation, "passengers");
        passengers && passengers->is_array() && !passengers->empty() &&
        passengers->front().is_object()) {
        return passengers->front();
    }
    if (const auto* passenger = member(reservation, "passenger");
        passenger && passenger->is_object())
        return *passenger;
    return nlohmann::json::object();
}

std::string passenger_name(const nlohmann::json& reservation) {
    const auto passenger = lead_passenger(reservation);
    if (auto name = trimmed(text_member(passenger, "name")); !name.empty()) return name;
    // Trimming removes the joining space, so a passenger with neither first nor last name gives ""
    // and falls through to the client.
    auto joined =
        trimmed(text_member(passenger, "firstName") + " " + text_member(passenger, "lastName"));
    if (!joined.empty()) return joined;
    if (const auto* client = member(reservation, "client"); client && client->is_object()) {
        if (auto name = trimmed(text_member(*client, "name")); !name.empty()) return name;
        // When the client object has no name, its joined first and last name is returned even if
        // that is empty, without trying anything else.
        return trimmed(text_member(*client, "firstName") + " " + text_member(*client, "lastName"));
    }
    return {};
}

}  // namespace lc::api::reservations
