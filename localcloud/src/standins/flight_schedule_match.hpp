#pragma once
// The flight lookup of a reservation form: the fixture's flight with this airline code and
// number whose scheduled departure or arrival falls inside the lookup window. The fixture's
// flights run every day, so the days around the window are tried in order.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "standins/flight_fixture.hpp"

namespace lc::standins::flights {

// The `flightPack` of the earliest matching day, or nullopt. `start` and `end` are Unix
// seconds, both inclusive; `now` decides the live status the pack carries.
std::optional<nlohmann::json> match_in_window(const FlightFixture& fixture,
                                              std::string_view airline_code,
                                              std::string_view number, std::int64_t start,
                                              std::int64_t end, std::int64_t now);

}  // namespace lc::standins::flights
