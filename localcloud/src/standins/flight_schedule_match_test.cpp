/*
 * Checks `match_in_window` against DL 404, which the fixture runs daily from Los Angeles at 07:00
 * to JFK at 15:25. Each case is a window in Unix seconds together with the departure day whose
 * pack should come back, or no match at all. A case passes when its departure time or scheduled
 * arrival lies inside the inclusive window.
 */
#include "standins/flight_schedule_match.hpp"

#include <gtest/gtest.h>

namespace lc::standins::flights {
namespace {

TEST(FlightScheduleMatch, FindsTheDayWhoseDepartureOrArrivalIsInTheWindow) {
    const auto& fixture = FlightFixture::fixture();
    // DL 404 leaves Los Angeles at 07:00 and lands at JFK at 15:25, every day.
    const std::int64_t arrival = *local_to_unix("2026-07-01", "15:25", "America/New_York");
    const std::int64_t departure = *local_to_unix("2026-07-01", "07:00", "America/Los_Angeles");
    const std::int64_t hour = 3600;
    struct Case {
        const char* name;
        std::int64_t start, end;
        const char* departure_day;  // nullptr: no match
    } cases[] = {
        {"pickup after landing: the day before the pickup", arrival + hour - 24 * hour, arrival + hour, "2026-07-01"},
        {"the window's edges count", arrival, arrival, "2026-07-01"},
        {"one second early finds the day before", arrival - 24 * hour - 1, arrival - 1, "2026-06-30"},
        {"a departure window", departure - 2 * hour, departure + 12 * hour, "2026-07-01"},
        {"a window between flights", arrival + 1, departure + 24 * hour - 1, nullptr},
        {"a window that ends before it starts", arrival, arrival - 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `now` is 0 here, since only the schedule matters for matching.
        auto pack = match_in_window(fixture, "DL", "404", c.start, c.end, 0);
        if (!c.departure_day) {
            EXPECT_FALSE(pack);
            continue;
        }
        ASSERT_TRUE(pack);
        // The chosen day is recognised by its departure instant, which is that day's 07:00 in Los
        // Angeles.
        EXPECT_EQ((*pack)["departuretime"],
                  *local_to_unix(c.departure_day, "07:00", "America/Los_Angeles"));
    }
    EXPECT_FALSE(match_in_window(fixture, "DL", "405", arrival - hour, arrival, 0));
}

}  // namespace
}  // namespace lc::standins::flights
