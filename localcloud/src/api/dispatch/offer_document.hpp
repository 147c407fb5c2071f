#pragma once
// The offer document a recipient gets (users/{uid}/reservations/{id}/offers/{recipient uid}),
// in the members the workspace's offer cards read. Shared by the dispatch endpoints and the
// demo seed.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace lc::api::dispatch {

// `displayName`, else `companyName`, else first and last name, else e-mail or code.
std::string display_name(const nlohmann::json& person);

// `recipient` is the company's linked-users entry (with `uid`, names, `fleet`, TLC licence);
// `vehicle_choice` the workspace's requested vehicle (see chosen_vehicle); `status` a driver
// status id; `actor` who acts, for the timeline's first entry.
nlohmann::json offer_document(const nlohmann::json& recipient, const nlohmann::json& vehicle_choice,
                              const nlohmann::json& company_profile, const std::string& status,
                              double amount, const std::string& comment,
                              const nlohmann::json& actor, std::int64_t now);

// The copy of an offer the reservation embeds in its `offers` list (kept equal to the
// sub-collection): who, which state and terms, without fleets, areas and timelines, so that
// list pages stay light.
nlohmann::json offer_summary(const nlohmann::json& offer);

}  // namespace lc::api::dispatch
