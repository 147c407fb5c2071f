#pragma once
// A flight's live status as the flight card's "Refresh live status" reads it, derived from the
// flight schedule fixture and the current time: "Scheduled" before the departure, "Departed"
// in the air, "Landed" after the arrival, and "Cancelled" or "Diverted" for the flights the
// fixture marks so. Pure.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "standins/flight_fixture.hpp"

namespace lc::api::flights {

// `flight_code` is the airline's IATA or ICAO code followed by the number ("DL404", "DAL 404",
// "B6616"); `departure_seconds` is any instant on the departure's day (Unix seconds; a value
// in milliseconds is read as such). The error says what was not found.
tl::expected<nlohmann::json, std::string> live_status(
    const standins::flights::FlightFixture& fixture, std::string_view flight_code,
    std::int64_t departure_seconds, std::int64_t now);

}  // namespace lc::api::flights
