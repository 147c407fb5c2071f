#include "standins/flight_schedule_match.hpp"

#include <string>
#include <vector>

#include "time/zone_clock.hpp"

namespace lc::standins::flights {

namespace {

constexpr std::int64_t day_seconds = 24 * 60 * 60;
// Lookup windows are at most a day and a half wide; longer ones are refused by the caller.
constexpr std::int64_t longest_window = 3 * day_seconds;

bool within(const nlohmann::json& instant, std::int64_t start, std::int64_t end) {
    if (!instant.is_number_integer()) return false;
    const auto value = instant.get<std::int64_t>();
    return value >= start && value <= end;
}

}  // namespace

std::optional<nlohmann::json> match_in_window(const FlightFixture& fixture,
                                              std::string_view airline_code,
                                              std::string_view number, std::int64_t start,
                                              std::int64_t end, std::int64_t now) {
    if (end < start || end - start > longest_window) return std::nullopt;
    const nlohmann::json* flight = fixture.find(airline_code, number);
    if (!flight) return std::nullopt;
    const auto origin = fixture.airport(flight->value("origin", ""));
    if (!origin) return std::nullopt;
    const std::string zone = origin->value("tz", "");

    // Departure days in the origin's zone, from two days before the window (long flights
    // arrive the next day) to the day after it.
    std::vector<std::string> days;
    for (std::int64_t instant = start - 2 * day_seconds; instant <= end + day_seconds;
         instant += day_seconds / 2) {
        auto local = zone_clock::unix_to_local(instant, zone);
        if (local && (days.empty() || days.back() != local->date)) days.push_back(local->date);
    }
    for (const auto& day : days) {
        auto pack = fixture.flight_pack(*flight, day, now);
        if (!pack) continue;
        if (within((*pack)["departuretime"], start, end) ||
            within((*pack)["schedule"]["scheduled_in"], start, end))
            return *pack;
    }
    return std::nullopt;
}

}  // namespace lc::standins::flights
