#pragma once
// The flight schedule fixture (localcloud/fixtures/flights.json): airline code and number to
// the scheduled flight, and the `flightPack` a reservation stores for it on a given day. The
// demo seed builds its airport trips from it; the flight lookups read the same data.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "time/zone_clock.hpp"

namespace lc::standins::flights {

class FlightFixture {
  public:
    static tl::expected<FlightFixture, std::string> parse(std::string_view text);
    // The compiled-in fixture, parsed once. Any thread.
    static const FlightFixture& fixture();

    // The fixture's flight entries as written.
    const std::vector<nlohmann::json>& flights() const { return flights_; }
    // By airline IATA or ICAO code (any case) and number ("0404" matches "404"); nullptr when
    // none.
    const nlohmann::json* find(std::string_view airline_code, std::string_view number) const;
    // An airport object {icao, iata, name, city, country, tz, timezone}; nullopt when unknown.
    std::optional<nlohmann::json> airport(std::string_view icao) const;

    // The `flightPack` of `flight` departing on `departure_date` ("YYYY-MM-DD", the origin's
    // local date): schedule times as Unix seconds, airports with their zones, terminals, gates
    // and baggage claim; `diverted` with the diverted destination and its live status; `live`
    // marking a cancelled flight, and, when `now` is past the arrival, a landed one.
    tl::expected<nlohmann::json, std::string> flight_pack(const nlohmann::json& flight,
                                                          std::string_view departure_date,
                                                          std::int64_t now) const;

  private:
    nlohmann::json airports_ = nlohmann::json::object();
    std::vector<nlohmann::json> flights_;
};

// The flight times are wall times of the airports' zones.
using zone_clock::local_to_unix;

}  // namespace lc::standins::flights
