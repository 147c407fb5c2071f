#pragma once
// Readings of a plain reservation record that the server's endpoints share with the
// workspace: the price that payments are measured against, net paid, the payment label, and
// the identifiers a record names its company profile and client by. Pure functions.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "text.hpp"

namespace lc::api::reservations {

using lc::lower_ascii;
using lc::same_name;
using lc::text_member;
using lc::trimmed;

// Net paid in whole cents: collected entries minus refunds, skipping deleted, voided and
// unsuccessful entries; a refund listed on its charge and as its own entry counts once.
std::int64_t net_paid_cents(const nlohmann::json& transactions);
// The price payments are measured against (manual or calculated pricing); 0 when none.
double payment_target_price(const nlohmann::json& reservation);
// "Paid", "Partially paid" or "Unpaid"; nullopt when the reservation has no transactions.
std::optional<std::string> payment_label(const nlohmann::json& reservation);
// The price the reservations list shows ("Total"); nullopt when none converts to a number.
std::optional<double> list_price(const nlohmann::json& reservation);

// The first text a place (or a plain text) offers: formatted address, description, name.
std::string place_text(const nlohmann::json& place);
// "#1042" style number as text ("" when none).
std::string readable_text(const nlohmann::json& reservation);

std::string company_profile_id_of(const nlohmann::json& reservation);
std::string client_id_of(const nlohmann::json& reservation);
// The lead passenger: the first entry of `passengers`, else `passenger`.
nlohmann::json lead_passenger(const nlohmann::json& reservation);
std::string passenger_name(const nlohmann::json& reservation);

}  // namespace lc::api::reservations
