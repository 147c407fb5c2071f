/*
 * Checks the TLC trip-record functions three ways: against every golden JSON fixture (status map,
 * reservation, offers and job logs in, expected columns out), on each stored form of an instant
 * that read_instant accepts or rejects, and on New York clock output on both sides of each
 * daylight-saving change. The golden test builds the same trip shape that tlc_trips builds, so
 * assigned_offer runs first and its result is stored on the trip before tlc_trip_record reads it.
 */
#include "api/reports/tlc_trip_record.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lc::api::reports {
namespace {

using nlohmann::json;

// The golden files the workspace's Vitest tables read too: reservations with offers and job
// logs in, the 26 columns out.
std::vector<std::filesystem::path> golden_files() {
    // Sorted because directory_iterator yields entries in no fixed order; a sorted list keeps
    // failures in the same file order on every run.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TOVRA_TLC_FIXTURES))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(TlcTripRecord, MatchesEveryGoldenFile) {
    const auto files = golden_files();
    // At least ten fixtures must be found, so a wrong or empty fixture directory fails here
    // instead of passing with nothing checked.
    ASSERT_GE(files.size(), 10u);
    for (const auto& file : files) {
        std::ifstream input(file);
        const json golden = json::parse(input);
        StatusNames names;
        for (const auto& [id, name] : golden.at("statusMap").items())
            names[id] = name.get<std::string>();
        json trip = golden.at("reservation");
        // tlc_trip_record reads the chosen offer from reportAssignedOffer, not the raw offers
        // list, so the choice is made here with the fixture's own status names.
        trip["reportAssignedOffer"] = assigned_offer(golden.at("offers"), names);
        trip["reportJobLogs"] = golden.at("jobLogs");
        const json row = tlc_trip_record(trip);
        for (const auto column : tlc_columns) {
            const std::string name(column);
            EXPECT_EQ(row.at(name), golden.at("expected").at(name))
                << file.filename() << " " << name;
        }
        // The row must hold exactly the 26 columns: an extra member would fail here even when
        // every listed column matched.
        EXPECT_EQ(row.size(), tlc_columns.size());
    }
}

TEST(TlcTripRecord, ReadsTimesInEveryStoredForm) {
    struct Case {
        json value;
        std::optional<std::int64_t> milliseconds;
    };
    // Numbers at or below 9 999 999 999 are read as seconds, so 1741543200 becomes 1741543200000;
    // 1741543200123.0 is above that bound and is kept as milliseconds. 14:00:00.5 at -04:00 is
    // 18:00:00.5 UTC, which gives the extra 500. An impossible calendar day, non-date text, empty
    // text and null give no instant.
    for (const auto& [value, milliseconds] : std::vector<Case>{
             {1741543200, 1741543200000},
             {1741543200123.0, 1741543200123},
             {"1741543200", 1741543200000},
             {json{{"_seconds", 5}, {"_nanoseconds", 0}}, 5000},
             {"2025-03-09T18:00:00Z", 1741543200000},
             {"2025-03-09T14:00:00.5-04:00", 1741543200500},
             {"2025-02-30T00:00:00Z", std::nullopt},
             {"yesterday", std::nullopt},
             {"", std::nullopt},
             {nullptr, std::nullopt},
         }) {
        EXPECT_EQ(read_instant(value), milliseconds) << value.dump();
    }
}

TEST(TlcTripRecord, WritesNewYorkClockAcrossBothChanges) {
    struct Case {
        std::int64_t seconds;
        std::string date, time;
    };
    // Each pair is one second apart. At the spring change the clock jumps from 01:59:59 to
    // 03:00:00. At the autumn change it falls back from 01:59:59 to 01:00:00. Instant zero shows
    // New York five hours behind UTC.
    for (const auto& [seconds, date, time] : std::vector<Case>{
             {1741503599, "03-09-2025", "01:59:59"},  // 06:59:59 UTC, still EST
             {1741503600, "03-09-2025", "03:00:00"},  // 07:00 UTC, EDT begins
             {1762063199, "11-02-2025", "01:59:59"},  // 05:59:59 UTC, EDT
             {1762063200, "11-02-2025", "01:00:00"},  // 06:00 UTC, back to EST
             {1152000000, "07-04-2006", "04:00:00"},  // the rules before 2007
             {0, "12-31-1969", "19:00:00"},
         }) {
        EXPECT_EQ(tlc_date(seconds * 1000), date) << seconds;
        EXPECT_EQ(tlc_time(seconds * 1000), time) << seconds;
    }
    // Without an instant the date is empty text, not a formatted zero.
    EXPECT_EQ(tlc_date(std::nullopt), "");
}

}  // namespace
}  // namespace lc::api::reports
