/*
 * Checks live_status against fixture flights at clocks before, during and after departure,
 * covering ICAO and spaced codes, millisecond input, an instant hours before departure, a
 * diversion and a cancellation. It then checks the copied schedule times, and that an unknown code
 * and a bare airline code both fail.
 */
#include "api/flights/live_status.hpp"

#include <gtest/gtest.h>

namespace lc::api::flights {
namespace {

using standins::flights::FlightFixture;
using standins::flights::local_to_unix;

TEST(FlightLiveStatus, FollowsTheScheduleAndTheClock) {
    const auto& fixture = FlightFixture::fixture();
    // DL404 leaves Los Angeles at 07:00 and lands in New York at 15:25, local times.
    const std::int64_t departure = *local_to_unix("2026-07-01", "07:00", "America/Los_Angeles");
    const std::int64_t arrival = *local_to_unix("2026-07-01", "15:25", "America/New_York");
    // UA2215 Denver 13:05 is diverted to Newark (19:22); DL2781 is cancelled.
    const std::int64_t diverted_out = *local_to_unix("2026-07-01", "13:05", "America/Denver");
    const std::int64_t diverted_in = *local_to_unix("2026-07-01", "19:22", "America/New_York");
    struct Case {
        std::string code;
        std::int64_t day;  // any instant the workspace sends for the departure
        std::int64_t now;
        std::string status;
        std::string destination;
    };
    // The third row passes an instant six hours before departure and still finds that departure,
    // the closest of the three candidate days.
    const std::vector<Case> cases = {
        {"DL404", departure, departure - 3600, "Scheduled", "JFK"},
        {"DAL 0404", departure * 1000, departure + 3600, "Departed", "JFK"},  // ICAO, milliseconds
        {"dl404", departure - 6 * 3600, arrival + 60, "Landed", "JFK"},  // the day, not the hour
        {"UA2215", diverted_out, diverted_out - 60, "Scheduled", "LGA"},
        {"UA2215", diverted_out, diverted_out + 3600, "Diverted", "EWR"},
        {"UA2215", diverted_out, diverted_in + 60, "Diverted", "EWR"},
        {"DL2781", departure, departure, "Cancelled", "LGA"},
    };
    for (const auto& c : cases) {
        auto live = live_status(fixture, c.code, c.day, c.now);
        ASSERT_TRUE(live) << c.code << ": " << live.error();
        EXPECT_EQ((*live)["status"], c.status) << c.code << " at " << c.now;
        EXPECT_EQ((*live)["destination"], c.destination) << c.code << " at " << c.now;
    }

    // actualarrivaltime must lie before the clock, so Landed reports the fixture's actual time
    // rather than now.
    auto landed = *live_status(fixture, "DL404", departure, arrival + 60);
    EXPECT_EQ(landed["scheduleddeparturetime"], departure);
    EXPECT_EQ(landed["scheduledarrivaltime"], arrival);
    EXPECT_LT(landed["actualarrivaltime"].get<std::int64_t>(), arrival + 60);
    // After the diversion lands, the arrival and the status text come from the diverted data.
    auto landed_elsewhere = *live_status(fixture, "UA2215", diverted_out, diverted_in + 60);
    EXPECT_EQ(landed_elsewhere["actualarrivaltime"], diverted_in);
    EXPECT_EQ(landed_elsewhere["statusText"], "Landed at EWR");

    // ZZ999 has no schedule entry, and "DL" is too short for either split.
    EXPECT_FALSE(live_status(fixture, "ZZ999", departure, departure));
    EXPECT_FALSE(live_status(fixture, "DL", departure, departure));
}

}  // namespace
}  // namespace lc::api::flights
