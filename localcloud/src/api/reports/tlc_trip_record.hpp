#pragma once
// The 26 NYC TLC trip-record columns of one trip, computed by the same rules as the workspace's
// app/reports/tlcTripRecord.ts. Both copies are held to the golden files in tests/fixtures/tlc/.
// Every date and time is on New York's clock, whatever zone the company uses.
//
// Pure functions over plain JSON records; safe on any thread.

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lc::api::reports {

inline constexpr std::array<std::string_view, 26> tlc_columns = {
    "dispatching_base_number",
    "pickup_date",
    "pickup_time",
    "TLC_drivers_license_number",
    "license_plate",
    "affiliated_base_number",
    "pickup_location_type",
    "pickup_location_name",
    "pickup_longitude",
    "pickup_latitude",
    "dropoff_date",
    "dropoff_time",
    "dropoff_location_type",
    "dropoff_location_name",
    "dropoff_longitude",
    "dropoff_latitude",
    "congestion_zone_flag",
    "shared_request_flag",
    "shared_match_flag",
    "access_a_ride_flag",
    "WAV_request_flag",
    "request_date",
    "request_time",
    "originating_base_number",
    "on_scene_date",
    "on_scene_time",
};

// Status id -> status name, for choosing the assigned offer.
using StatusNames = std::map<std::string, std::string, std::less<>>;

// The offer assigned (or put on hold) most recently by its timeline, else the latest selected
// one; null when there is none.
nlohmann::json assigned_offer(const nlohmann::json& offers, const StatusNames& status_names);

// The trip's row, keyed by TLC column name. `reservation` is the plain reservation record with
// `reportAssignedOffer` (an offer or null) and `reportJobLogs` (a list of job-log records).
nlohmann::json tlc_trip_record(const nlohmann::json& reservation);

// An instant as the TLC rules read times, in milliseconds: {seconds}/{_seconds} objects, Unix
// seconds or milliseconds (above 9 999 999 999) as numbers or digit texts, ISO 8601 texts.
std::optional<std::int64_t> read_instant(const nlohmann::json& value);

// MM-DD-YYYY and HH:mm:ss on New York's clock; empty without an instant.
std::string tlc_date(std::optional<std::int64_t> milliseconds);
std::string tlc_time(std::optional<std::int64_t> milliseconds);

}  // namespace lc::api::reports
