/*
 * Tests `local_to_unix` and the flight fixture together. `local_to_unix` turns a local date and
 * wall time in a named zone into Unix seconds, or an empty result when any input is unusable.
 * `FlightFixture::fixture()` hands out a shared fixture whose `find` looks a flight up by airline
 * code and number. `flight_pack` builds that flight's answer for one departure day, with the
 * current time deciding whether live, landed, diverted or cancelled data is included.
 */
#include "standins/flight_fixture.hpp"

#include <gtest/gtest.h>

namespace lc::standins::flights {
namespace {

TEST(LocalToUnix, ConvertsWallTimesInTheAirportsZoneAcrossClockChanges) {
    // 2026-03-08 is the first day of daylight time in New York; 2026-03-29 in London.
    EXPECT_EQ(local_to_unix("2026-03-07", "12:00", "America/New_York"), 1772902800);  // UTC-5
    EXPECT_EQ(local_to_unix("2026-03-09", "12:00", "America/New_York"), 1773072000);  // UTC-4
    EXPECT_EQ(local_to_unix("2026-07-01", "08:25", "Europe/London"), 1782890700);     // UTC+1
    // The trailing 1 shifts the date by one day: the result is 2027-01-02 00:30 UTC, which is
    // 19:30 on 2027-01-01 in New York, so the day shift also crosses the year end.
    EXPECT_EQ(local_to_unix("2026-12-31", "19:30", "America/New_York", 1), 1798849800);
    // A zone that reads like a file path is refused with an empty result, just as an unknown zone
    // or an unreadable date is, rather than throwing.
    EXPECT_FALSE(local_to_unix("2026-07-01", "08:25", "../../etc/passwd"));
    EXPECT_FALSE(local_to_unix("2026-07-01", "08:25", "Mars/Olympus"));
    EXPECT_FALSE(local_to_unix("yesterday", "08:25", "UTC"));
}

TEST(FlightFixture, FindsFlightsByEitherAirlineCodeAndBuildsTheirPacks) {
    const auto& fixture = FlightFixture::fixture();
    ASSERT_GE(fixture.flights().size(), 10u);
    // A lower-case IATA code and a zero-padded number still find the flight.
    const auto* by_iata = fixture.find("dl", "0404");
    ASSERT_NE(by_iata, nullptr);
    // The ICAO code with an unpadded number yields the very same entry, so the two pointers
    // compare equal.
    EXPECT_EQ(fixture.find("DAL", "404"), by_iata);
    EXPECT_EQ(fixture.find("DL", "405"), nullptr);

    // A `now` of 0 lies before every departure, which is why the pack below carries no live part.
    auto pack = fixture.flight_pack(*by_iata, "2026-07-01", 0);
    ASSERT_TRUE(pack) << pack.error();
    const auto& schedule = (*pack)["schedule"];
    EXPECT_EQ(schedule["scheduled_out"],
              *local_to_unix("2026-07-01", "07:00", "America/Los_Angeles"));
    // The arrival is given in the destination's zone, while the departure is given in the origin's
    // zone.
    EXPECT_EQ(schedule["scheduled_in"], *local_to_unix("2026-07-01", "15:25", "America/New_York"));
    EXPECT_EQ(schedule["origin"]["timezone"], "America/Los_Angeles");
    EXPECT_EQ(schedule["destination"]["code_iata"], "JFK");
    EXPECT_EQ(schedule["terminal_destination"], "4");
    EXPECT_EQ((*pack)["destinationAirport"]["tz"], "America/New_York");
    EXPECT_FALSE(pack->contains("live"));  // not departed yet
    EXPECT_EQ((*pack)["diverted"], false);

    // 1'900'000'000 is in 2030, long after the 2026-07-01 landing, so the live part records the
    // touchdown.
    auto landed = fixture.flight_pack(*by_iata, "2026-07-01", 1'900'000'000);
    EXPECT_TRUE((*landed)["live"].contains("actual_on"));
}

TEST(FlightFixture, DivertedAndCancelledFlights) {
    const auto& fixture = FlightFixture::fixture();
    auto diverted = fixture.flight_pack(*fixture.find("UA", "2215"), "2026-07-01", 1'900'000'000);
    ASSERT_TRUE(diverted);
    EXPECT_EQ((*diverted)["diverted"], true);
    EXPECT_EQ((*diverted)["divertedDestinationAirport"]["iata"], "EWR");
    EXPECT_EQ((*diverted)["divertedLive"]["destination"]["icao"], "KEWR");
    EXPECT_EQ((*diverted)["divertedLive"]["actual_on"],
              *local_to_unix("2026-07-01", "19:22", "America/New_York"));

    auto cancelled = fixture.flight_pack(*fixture.find("DL", "2781"), "2026-07-01", 0);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ((*cancelled)["live"]["cancelled"], true);

    // The BA flight lands on the calendar day after it leaves, so its scheduled arrival falls on
    // 2026-07-02 London time.
    auto overnight = fixture.flight_pack(*fixture.find("BA", "178"), "2026-07-01", 0);
    EXPECT_EQ((*overnight)["schedule"]["scheduled_in"],
              *local_to_unix("2026-07-02", "07:35", "Europe/London"));
}

}  // namespace
}  // namespace lc::standins::flights
