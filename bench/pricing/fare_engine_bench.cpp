// The fare engine on a large company: one quote for a trip (every offered vehicle type priced,
// as the rate endpoint does) and one fare (a single vehicle type), against generated companies
// of growing size, beside a baseline in the same run (the same trip against a company with one
// vehicle type and no records). The company records are in memory: reading them from the
// document store is the endpoint's, not the engine's.
//
// Usage: lc_pricing_bench [milliseconds per measurement, default 400]
// (build: cmake --build build --target lc_pricing_bench)

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pricing/fare_engine.hpp"

namespace {

using lc::pricing::CompanyRecords;
using nlohmann::json;

// A fixed pseudo-random sequence, so every run prices the same companies.
struct Random {
    // Fixed starting state. company_of makes a new Random for each company, so a given Size always
    // yields the same records.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // A 64-bit linear congruential step, wrapping modulo 2^64 as unsigned arithmetic does. The top
    // 53 bits are then scaled by 2^-53 into [0, 1).
    double next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    }
    double between(double low, double high) { return low + (high - low) * next(); }
    // Truncates next() times count into 0 to count-1; the modulo folds a product rounded up to
    // count back to 0. count must be at least 1, and every caller guards it.
    int below(int count) { return static_cast<int>(next() * count) % count; }
};

// The three dimensions a measurement varies, printed as the VT, fences and overrides columns.
struct Size {
    int vehicle_types;
    int geofences;
    int overrides;
};

// Places points vertices at even angles around the centre (40 points step by 9 degrees), each at
// radius times a random 0.7 to 1.0. The radius is in degrees, added straight to latitude and
// longitude, so the ring is irregular but surrounds the centre.
json fence_ring(Random& random, double lat, double lng, double radius, int points) {
    json ring = json::array();
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * i / points;
        const double reach = radius * random.between(0.7, 1.0);
        ring.push_back(
            {{"lat", lat + reach * std::sin(angle)}, {"lng", lng + reach * std::cos(angle)}});
    }
    return ring;
}

// Ten flat routes between random fences are made only when there are at least two fences, and a
// route's pickup and drop-off fence may coincide. The distance bands step the rate down through
// 3.5, 3.0, 2.5, 2.0 and 1.5, up to 10, 20, 30, 40 and 50, then 1.0 for the remainder. Every third
// index uses km, and the base price grows with index, so the types price differently.
json vehicle_type(Random& random, int index, int geofences) {
    json flat = json::array();
    for (int i = 0; i < 10 && geofences > 1; ++i) {
        flat.push_back({{"code", fmt::format("F{}", i)},
                        {"name", fmt::format("Flat {}", i)},
                        {"pu", fmt::format("fence-{}", random.below(geofences))},
                        {"do", fmt::format("fence-{}", random.below(geofences))},
                        {"price", 90 + i}});
    }
    json bands = json::array();
    for (int i = 1; i <= 5; ++i)
        bands.push_back({{"rate", 4.0 - i * 0.5}, {"till", i * 10}, {"remaining", false}});
    bands.push_back({{"rate", 1.0}, {"till", nullptr}, {"remaining", true}});
    return {{"id", fmt::format("vehicle-{}", index)},
            {"type", fmt::format("Vehicle {}", index)},
            {"rates",
             {{"distanceUnit", index % 3 == 0 ? "km" : "mi"},
              {"miniumRate", 45},
              {"base", {{"price", 35 + index}, {"includedMiles", 5}}},
              {"distance", bands},
              {"hourlyEnabled", true},
              {"hourly", json::array({{{"upto", 1}, {"minutes", 60}, {"price", 80}},
                                      {{"upto", 3}, {"minutes", 180}, {"price", 210}}})},
              {"flat", flat},
              {"addons",
               json::array({{{"id", "water"}, {"name", "Water"}, {"enabled", true}, {"price", 5}},
                            {{"id", "wifi"}, {"name", "Wi-Fi"}, {"enabled", true}, {"price", 8}}})},
              {"stop", 10},
              {"waitingTime", 30},
              {"extras",
               {{"childSeat", {{"enabled", true}, {"price", 15}}},
                {"meetAndGreet", {{"enabled", true}, {"price", 25}}}}}}}};
}

// vehicle_types is an out-parameter, cleared and refilled. All draws come from one sequence in a
// fixed order (fences, overrides, taxes, vehicle types), so changing the fence or override count
// also changes the random values of everything drawn after it.
CompanyRecords company_of(const Size& size, std::vector<json>& vehicle_types) {
    Random random;
    CompanyRecords company;
    company.company_profile = {
        {"id", "main"},
        {"timeZone", "America/New_York"},
        {"saleTax", 8.875},
        {"creditCardFee", 3},
        {"tlcBaseClaim",
         {{"status", "approved"}, {"dispatchEligible", true}, {"dispatchEnabled", true}}}};
    // Each fence gets a random centre within latitudes 40.55 to 40.90 and longitudes -74.10 to
    // -73.70, a radius of 0.005 to 0.04 degrees and 40 points.
    for (int i = 0; i < size.geofences; ++i) {
        company.geofences.push_back({{"id", fmt::format("fence-{}", i)},
                                     {"name", fmt::format("Fence {}", i)},
                                     {"path", fence_ring(random, random.between(40.55, 40.90),
                                                         random.between(-74.10, -73.70),
                                                         random.between(0.005, 0.04), 40)}});
    }
    const char* triggers[] = {"pu", "do", "pu-do", "through"};
    // Odd overrides are percentages and even ones fixed, worth -10 to 20. With 100 overrides and
    // fences present, the 66 whose index is not a multiple of three are geofenced, with their
    // trigger taken from triggers by index modulo 4, and the 20 at multiples of five are limited
    // to one random vehicle type.
    for (int i = 0; i < size.overrides; ++i) {
        json record = {{"id", fmt::format("override-{}", i)},
                       {"name", fmt::format("Override {}", i)},
                       {"type", i % 2 ? "percentage" : "fixed"},
                       {"value", random.between(-10, 20)},
                       {"enabled", true},
                       {"companyProfiles", json::array({{{"id", "main"}}})},
                       {"vehicleTypes", json::array()},
                       {"serviceTypes", json::array()},
                       {"repeatEvery", json::array({1, 2, 3, 4, 5})},
                       {"startTime", "06:00"},
                       {"endTime", "22:00"},
                       {"convertedStartDateTime", 1767225600},
                       {"convertedEndDateTime", 1798761600}};
        if (i % 3 != 0 && size.geofences > 0) {
            record["geofenced"] = true;
            record["fence"] = fmt::format("fence-{}", random.below(size.geofences));
            record["geofenceType"] = triggers[i % 4];
        }
        if (i % 5 == 0)
            record["vehicleTypes"] = json::array(
                {fmt::format("vehicle-{}", random.below(std::max(1, size.vehicle_types)))});
        company.overrides.push_back(record);
    }
    // Ten bonuses and ten taxes are added whatever the size. Taxes alternate between percentage
    // and fixed, use total as their base at 0, 4 and 8, are taxable unless the index is a multiple
    // of three, and range from 1.0 to 3.25. The five even ones are geofenced as through when there
    // are fences.
    for (int i = 0; i < 10; ++i) {
        company.bonuses.push_back({{"id", fmt::format("bonus-{}", i)},
                                   {"code", fmt::format("CODE{}", i)},
                                   {"type", "percentage"},
                                   {"value", 5},
                                   {"enabled", true}});
        json tax = {{"id", fmt::format("tax-{}", i)},
                    {"name", fmt::format("Tax {}", i)},
                    {"enabled", true},
                    {"type", i % 2 ? "fixed" : "percentage"},
                    {"percentageType", i % 4 ? "base" : "total"},
                    {"value", 1 + i * 0.25},
                    {"taxable", i % 3 != 0}};
        if (i % 2 == 0 && size.geofences > 0) {
            tax["geofenced"] = true;
            tax["fence"] = fmt::format("fence-{}", random.below(size.geofences));
            tax["geofenceType"] = "through";
        }
        company.taxes.push_back(tax);
    }
    vehicle_types.clear();
    // At least one vehicle type is made even for a size of zero, so measure can always price
    // front().
    for (int i = 0; i < std::max(1, size.vehicle_types); ++i)
        vehicle_types.push_back(vehicle_type(random, i, size.geofences));
    return company;
}

// Brooklyn to JFK through two stops, with a 300-point driving path, on a weekday at 14:30.
json trip() {
    // Lays 300 points from pickup to drop-off with t running from 0 to 1. Latitude bends by 0.01
    // times sin(9t), so the first point is exactly the pickup, while the last has the drop-off's
    // longitude and a latitude about 0.004 north of it.
    json path = json::array();
    for (int i = 0; i < 300; ++i) {
        const double t = i / 299.0;
        path.push_back({{"lat", 40.6782 + (40.6413 - 40.6782) * t + 0.01 * std::sin(t * 9)},
                        {"lng", -73.9442 + (-73.7781 + 73.9442) * t}});
    }
    // The add-on ids, childSeat and promo code CODE3 match the add-ons, extras and bonus-3 that
    // company_of creates, so those parts of pricing are exercised.
    return {
        {"pu", {{"coordinates", {{"lat", 40.6782}, {"lng", -73.9442}}}}},
        {"do", {{"coordinates", {{"lat", 40.6413}, {"lng", -73.7781}}}}},
        {"waypoints",
         json::array({{{"coordinates", {{"lat", 40.66}, {"lng", -73.90}}}, {"waitingTime", 15}},
                      {{"coordinates", {{"lat", 40.65}, {"lng", -73.83}}}, {"waitingTime", 0}}})},
        {"path", path},
        {"distanceMeters", 24000},
        {"day", 1782153000},  // 2026-06-22 14:30 New York, a Monday
        {"companyProfileId", "main"},
        {"serviceTypeId", "transfer"},
        {"serviceType", {{"id", "transfer"}, {"type", "transfer"}}},
        {"addOns", json::array({{{"id", "water"}, {"qty", 2}}, {{"id", "wifi"}, {"qty", 1}}})},
        {"childSeat", true},
        {"promoCodes", json::array({"CODE3"})}};
}

using Clock = std::chrono::steady_clock;

// Median microseconds of one call over rounds of calls lasting `budget` in all.
template <typename Work>
double median_microseconds(Work work, std::chrono::milliseconds budget) {
    // Calls work repeatedly until budget has passed and at least five samples exist. With a 400 ms
    // budget and a 150 ms call, the budget ends after three calls, but the loop still runs five.
    std::vector<double> samples;
    const auto end = Clock::now() + budget;
    while (Clock::now() < end || samples.size() < 5) {
        const auto start = Clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // nth_element places the middle value without a full sort; for an even count it takes the
    // upper of the two middle samples.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

void measure(const char* label, const Size& size, const json& reservation,
             std::chrono::milliseconds budget) {
    std::vector<json> vehicle_types;
    // Records are built before timing starts, so generation is not measured.
    const CompanyRecords company = company_of(size, vehicle_types);
    std::size_t priced = 0;
    const double one_fare = median_microseconds(
        [&] {
            // One fare prices the first vehicle type only; a failed price aborts the run.
            auto fare = lc::pricing::price_trip(reservation, vehicle_types.front(), company);
            if (!fare) std::abort();
        },
        budget);
    const double quote = median_microseconds(
        [&] {
            // priced is reset every round, so after timing it holds the last round's count of
            // vehicle types that priced.
            priced = 0;
            for (const auto& vehicle : vehicle_types)
                priced += lc::pricing::price_trip(reservation, vehicle, company).has_value();
        },
        budget);
    // one_fare stays in microseconds, and quote is divided by 1000 to print milliseconds, matching
    // the header.
    fmt::print("| {:<34} | {:>3} | {:>4} | {:>4} | {:>9.1f} | {:>9.2f} |\n", label,
               size.vehicle_types, size.geofences, size.overrides, one_fare, quote / 1000.0);
    // Any vehicle type that failed to price in the last quote round aborts the run.
    if (priced != vehicle_types.size()) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    // The budget in milliseconds comes from the first argument. atoi gives 0 for text that is not
    // a number, and the five-sample minimum still makes every measurement run.
    const std::chrono::milliseconds budget(argc > 1 ? std::atoi(argv[1]) : 400);
    const json reservation = trip();
    fmt::print(
        "| company                            | VT  | fences | overrides | one fare µs | quote ms "
        "|\n");
    fmt::print("| --- | --- | --- | --- | --- | --- |\n");
    // The baseline still carries the ten bonuses and ten taxes that company_of adds for every
    // size, none of them geofenced since there are no fences.
    measure("baseline: one vehicle, no records", {1, 0, 0}, reservation, budget);
    measure("target: 50 / 200 / 100", {50, 200, 100}, reservation, budget);
    // Each sweep changes one dimension of the 50 / 200 / 100 target and keeps the other two.
    for (int geofences : {50, 100, 400, 800})
        measure("geofences vary", {50, geofences, 100}, reservation, budget);
    for (int overrides : {25, 50, 200, 400})
        measure("overrides vary", {50, 200, overrides}, reservation, budget);
    for (int vehicle_types : {10, 25, 100})
        measure("vehicle types vary", {vehicle_types, 200, 100}, reservation, budget);
    return 0;
}
