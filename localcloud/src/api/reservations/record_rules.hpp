#pragma once
// Readings of a plain reservation record that the server's endpoints share with the
// workspace: the price that payments are measured against, net paid, the payment label, and
// the identifiers a record names its company profile and client by. Pure functions.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lc::api::reservations {

std::string lower_ascii(std::string_view text);
std::string trimmed(std::string_view text);
// Names compared after trimming, without regard to case.
bool same_name(std::string_view left, std::string_view right);

// Net paid in whole cents: collected entries minus refunds, skipping deleted, voided and
// unsuccessful entries; a refund listed on its charge and as its own entry counts once.
std::int64_t net_paid_cents(const nlohmann::json& transactions);
// The price payments are measured against (manual or calculated pricing); 0 when none.
double payment_target_price(const nlohmann::json& reservation);
// "Paid", "Partially paid" or "Unpaid"; nullopt when the reservation has no transactions.
std::optional<std::string> payment_label(const nlohmann::json& reservation);
// The price the reservations list shows ("Total"); nullopt when none converts to a number.
std::optional<double> list_price(const nlohmann::json& reservation);

// The member's text, or "" when it is absent or not text.
std::string text_member(const nlohmann::json& object, std::string_view member);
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
