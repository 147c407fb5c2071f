/*
 * Tests for price_trip, geofence_contains and zone_clock::unix_to_local, built on one JSON fixture
 * of company records that is read once and copied into each case. company() assembles a
 * CompanyRecords with only the named overrides, promo codes and taxes. trip() and hourly_trip()
 * build reservations in the shape price_trip reads. fare_of() prices one trip with a vehicle type
 * looked up by id. Money expectations are exact cents, so each expected figure traces the rounded
 * chain of subtotals set out in fare_engine.hpp.
 */
#include "pricing/fare_engine.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pricing/geofence.hpp"
#include "time/zone_clock.hpp"

namespace lc::pricing {
namespace {

using nlohmann::json;

// Parsed on first use and kept for the whole run. The path comes from the TOVRA_PRICING_FIXTURES
// macro, which the build must define.
const json& fixture() {
    static const json company = [] {
        std::ifstream file(TOVRA_PRICING_FIXTURES "/company.json");
        std::stringstream text;
        text << file.rdbuf();
        return json::parse(text.str());
    }();
    return company;
}

// Returns a copy of the entry whose "id" matches. It throws std::out_of_range on an unknown id, so
// a misspelt id fails the test instead of pricing with the record missing.
json record(const char* collection, const std::string& id) {
    for (const auto& entry : fixture()[collection]) {
        if (entry["id"] == id) return entry;
    }
    throw std::out_of_range(id);
}

// The company with only the named records switched on, and the profile's percentages.
CompanyRecords company(std::vector<std::string> overrides = {}, std::vector<std::string> bonuses = {},
                       std::vector<std::string> taxes = {}, double sale_tax = 0, double card_fee = 0) {
    // Each call gets a fresh CompanyRecords with an empty fence_index, so every test builds its
    // own index and a cached one is never reused across fixtures.
    CompanyRecords records;
    records.company_profile = fixture()["companyProfile"];
    // These two always overwrite the fixture profile's own percentages, so a case with the
    // defaults pays no sales tax and no card fee.
    records.company_profile["saleTax"] = sale_tax;
    records.company_profile["creditCardFee"] = card_fee;
    records.geofences = fixture()["geofences"];
    for (const auto& id : overrides) records.overrides.push_back(record("overrides", id));
    for (const auto& id : bonuses) records.bonuses.push_back(record("bonuses", id));
    for (const auto& id : taxes) records.taxes.push_back(record("taxes", id));
    return records;
}

// Points for pickups, drop-offs and stops; whether a point is inside a geofence depends only on
// the fixture's geofences.
const json brooklyn = {{"coordinates", {{"lat", 40.6782}, {"lng", -73.9442}}}};
const json midtown = {{"coordinates", {{"lat", 40.7549}, {"lng", -73.9840}}}};
const json jfk = {{"coordinates", {{"lat", 40.6413}, {"lng", -73.7781}}}};

constexpr std::int64_t monday_8am = 1772456400;    // 2026-03-02 08:00 New York
constexpr std::int64_t tuesday_noon = 1772557200;  // 2026-03-03 12:00
constexpr std::int64_t saturday_late = 1772944200; // 2026-03-07 23:30
constexpr std::int64_t next_year = 1804093200;     // 2027-03-03 12:00

// Miles become metres at 1609.344 per mile, so trip(30) stores 48280.32.
json trip(double miles, std::int64_t day = tuesday_noon, json from = brooklyn, json to = brooklyn) {
    return {{"pu", from},
            {"do", to},
            {"distanceMeters", miles * 1609.344},
            {"day", day},
            {"companyProfileId", "main"},
            {"companyProfile", {{"id", "main"}, {"timeZone", "America/New_York"}}},
            {"serviceType", {{"id", "transfer"}, {"type", "transfer"}}},
            {"jobType", {{"type", "transfer"}}}};
}

// Built from trip(0) and switched to an hourly job. The distance is 0, so a passing fare shows
// that hourly pricing does not need a distance.
json hourly_trip(double minutes) {
    json reservation = trip(0);
    reservation["jobType"]["type"] = "hourly";
    reservation["minutesQty"] = minutes;
    return reservation;
}

// On an error it records a non-fatal failure and returns an empty object, so the test goes on to
// its remaining checks.
json fare_of(const json& reservation, const std::string& vehicle, const CompanyRecords& records) {
    auto fare = price_trip(reservation, record("vehicleTypes", vehicle), records);
    if (!fare) ADD_FAILURE() << fare.error();
    return fare ? *fare : json::object();
}

TEST(FareEngine, PricesTheRideOfEachKind) {
    json with_stop = trip(30, monday_8am);
    with_stop["waypoints"] = json::array({{{"coordinates", {{"lat", 40.69}, {"lng", -73.98}}}, {"waitingTime", 20}}});
    json van = trip(0);
    // 62500 m is 62.5 km, for the van's bands in kilometres.
    van["distanceMeters"] = 62500;

    struct Case {
        const char* name;
        json reservation;
        const char* vehicle;
        double price;
    } cases[] = {
        {"base, a limited band and the remaining band in miles", trip(30), "sedan", 105.00},
        {"bands in kilometres, stored out of order", van, "van", 105.00},
        {"the minimum fare as floor", trip(2), "sedan", 50.00},
        {"an hour within the first tier", hourly_trip(45), "sedan", 80.00},
        {"prorated between two tiers", hourly_trip(150), "sedan", 180.00},
        {"beyond the last tier at the last range's rate", hourly_trip(200), "sedan", 230.00},
        {"flat rate between two geofences", trip(17, tuesday_noon, jfk, midtown), "sedan", 95.00},
        {"a stop with twenty minutes of waiting", with_stop, "sedan", 125.00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json fare = fare_of(c.reservation, c.vehicle, company());
        EXPECT_DOUBLE_EQ(fare["price"].get<double>(), c.price);
        // None of these fares is changed by rounding, so roundedPrice equals price.
        EXPECT_EQ(fare["roundedPrice"], fare["price"]);
    }

    const json distance = fare_of(trip(30), "sedan", company());
    // For trip(30) there are three entries: the base, a limited band of 15 units at 45, and the
    // remaining band at 2 per unit.
    ASSERT_EQ(distance["rateSpread"].size(), 3u);
    EXPECT_EQ(distance["rateSpread"][1]["distanceQty"], 15.0);
    EXPECT_EQ(distance["rateSpread"][1]["rate"], 45.0);
    EXPECT_EQ(distance["rateSpread"][2]["ratePerDistanceUnit"], 2.0);
    EXPECT_EQ(fare_of(trip(2), "sedan", company())["miniumRate"], 50.0);
    EXPECT_EQ(fare_of(trip(17, tuesday_noon, jfk, midtown), "sedan", company())["activeFlatRate"]["name"],
              "JFK to Manhattan");
    const json stop = fare_of(with_stop, "sedan", company());
    // 10 for the stop and 10 for its twenty minutes of waiting.
    EXPECT_EQ(stop["subtotals"]["stops"], 10.0);
    EXPECT_EQ(stop["subtotals"]["waitingTimePriceTotal"], 10.0);
}

TEST(FareEngine, AppliesIncreasesAndDecreasesOnTheirSchedule) {
    json with_stop = trip(30, monday_8am);
    with_stop["waypoints"] = json::array({{{"waitingTime", 20}}});
    // Four overrides are switched on, one of them disabled; each case shows which of the others
    // match its time, vehicle type or pickup.
    const auto all = company({"rush", "late", "airport", "off"});
    struct Case {
        const char* name;
        json reservation;
        const char* vehicle;
        double price;
    } cases[] = {
        {"weekday morning +20% of the ride and stops", with_stop, "sedan", 150.00},
        {"outside the morning window", trip(30, tuesday_noon), "sedan", 105.00},
        {"a window running past midnight", trip(30, saturday_late), "sedan", 120.00},
        {"restricted to another vehicle type", [] {
             // The same 62.5 km as the van case above, moved to the late-night window.
             json van = trip(0, saturday_late);
             van["distanceMeters"] = 62500;
             return van;
         }(), "van", 105.00},
        {"pickup inside the airport geofence", trip(15, tuesday_noon, jfk, brooklyn), "sedan", 77.50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(fare_of(c.reservation, c.vehicle, all)["price"].get<double>(), c.price);
    }
    const json fare = fare_of(with_stop, "sedan", all);
    ASSERT_EQ(fare["validOverrides"].size(), 1u);
    // Twenty percent of the 125 ride-and-stops subtotal (afterRideDetails) is 25, which takes 125
    // to the 150 of the first case.
    EXPECT_EQ(fare["validOverrides"][0]["unitValue"], 25.0);
    EXPECT_EQ(fare["enabledOverrides"].size(), 3u) << "the disabled one is not a candidate";
}

TEST(FareEngine, AppliesPromoCodesWithinTheirDatesAndNeverBelowZero) {
    json reservation = trip(30, monday_8am);
    reservation["waypoints"] = json::array({{{"waitingTime", 20}}});
    reservation["promoCodes"] = {"save10"};
    // The "big" promo is switched on but not entered, so only save10 applies. Ten percent of
    // afterOverrides (150) is -15, which gives 135.
    const json fare = fare_of(reservation, "sedan", company({"rush"}, {"save10", "big"}));
    EXPECT_DOUBLE_EQ(fare["price"].get<double>(), 135.00);
    ASSERT_EQ(fare["validPromoCodes"].size(), 1u);
    EXPECT_EQ(fare["validPromoCodes"][0]["unitValue"], -15.0);

    // Nothing is taken off: the code is entered in capitals and the day is next_year, so the price
    // stays at the undiscounted 105.
    json later = trip(30, next_year);
    later["promoCodes"] = {"SAVE10"};
    EXPECT_DOUBLE_EQ(fare_of(later, "sedan", company({}, {"save10"}))["price"].get<double>(), 105.00);

    json big = trip(30);
    big["promoCodes"] = {"BIG"};
    // Sales tax and card fee are set, yet the price is 0. The promo takes the full 105, and every
    // later step is computed on the zeroed amount.
    const json free = fare_of(big, "sedan", company({}, {"big"}, {}, 8.875, 3));
    EXPECT_DOUBLE_EQ(free["price"].get<double>(), 0.0);
    EXPECT_EQ(free["validPromoCodes"][0]["unitValue"], -105.0);
}

TEST(FareEngine, TaxesFeesAddOnsAndExtrasToTheCent) {
    json reservation = trip(30, tuesday_noon, brooklyn, midtown);
    reservation["addOns"] = {{{"id", "water"}, {"name", "Bottled water"}, {"qty", 2}},
                             {{"id", "flowers"}, {"qty", 1}}};
    reservation["childSeat"] = true;
    reservation["accessible"] = true;  // not offered by this vehicle type
    const auto records =
        company({}, {}, {"city", "fuel", "system:congestion", "system:black-car-fund"}, 8.875, 3);

    const json fare = fare_of(reservation, "sedan", records);
    const json& s = fare["subtotals"];
    // The city tax, charged on afterRideDetails (105), is 5.25.
    EXPECT_EQ(s["onBaseTaxList"][0]["amount"], 5.25);
    EXPECT_EQ(s["afterAddonsTaxable"], 135.25);
    EXPECT_EQ(s["fixedTaxes"], 5.75);
    EXPECT_EQ(s["saleTaxBase"], 138.25);
    // 138.25 × 8.875% = 12.2696875, rounded to 12.27.
    EXPECT_EQ(s["afterSaleTaxUnit"], 12.27);
    // 3% of 150.52 (138.25 + 12.27) is 4.5156, rounded to 4.52. The untaxable 2.75 gives 0.0825,
    // rounded to 0.08.
    EXPECT_EQ(s["creditCardFeeUnitTaxable"], 4.52);
    EXPECT_EQ(s["creditCardFeeUnitNoTaxable"], 0.08);
    // 150.52 + 4.52 + 2.75 + 0.08 = 157.87, the base of the total taxes.
    EXPECT_EQ(s["priceTotalNoTaxes"], 157.87);
    // 3.95 is 157.87 at 2.5% (3.94675) rounded, and 157.87 + 3.95 gives the 161.82 price.
    EXPECT_EQ(s["blackCarFundAmount"], 3.95);
    EXPECT_DOUBLE_EQ(fare["price"].get<double>(), 161.82);
    EXPECT_EQ(fare["addons"].size(), 1u) << "an add-on the vehicle type does not offer is not priced";
    EXPECT_EQ(fare["extras"]["childSeat"], true);
    EXPECT_EQ(fare["extras"]["accessible"], false);

    // The congestion fee applies only to trips that reach its geofence.
    json elsewhere = reservation;
    elsewhere["do"] = brooklyn;
    EXPECT_EQ(fare_of(elsewhere, "sedan", records)["subtotals"]["fixedTaxes"], 3.0);
    // A geofence listed on the reservation counts as reached even when no trip point lies inside
    // it.
    elsewhere["geofences"] = {"man"};  // ticked by the operator: the trip goes through it
    EXPECT_EQ(fare_of(elsewhere, "sedan", records)["subtotals"]["fixedTaxes"], 5.75);

    // A service type without sales tax.
    json no_sales_tax = reservation;
    no_sales_tax["serviceType"]["taxSettings"] = {{"saleTax", false}};
    const json untaxed = fare_of(no_sales_tax, "sedan", records);
    EXPECT_EQ(untaxed["subtotals"]["afterSaleTaxUnit"], 0.0);
    // Without sales tax: 135.25 + 5.75 = 141.00, plus 3% card fee of 4.23 makes 145.23, plus the
    // fund at 3.63 makes 148.86.
    EXPECT_DOUBLE_EQ(untaxed["price"].get<double>(), 148.86);
}

TEST(FareEngine, SystemTlcTaxesForEligibleProfiles) {
    const json upper_west_side = {{"coordinates", {{"lat", 40.7870}, {"lng", -73.9754}}}};
    const json tlc_base = {
        {"status", "approved"}, {"dispatchEligible", true}, {"dispatchEnabled", true}};
    // A commercial partner is eligible only with paymentStatus "funded"; the "pending" one below
    // prices like an ineligible company.
    const json funded_partner = {{"status", "approved"},
                                 {"dispatchEligible", true},
                                 {"dispatchEnabled", true},
                                 {"paymentStatus", "funded"}};
    const json unfunded_partner = {{"status", "approved"},
                                   {"dispatchEligible", true},
                                   {"dispatchEnabled", true},
                                   {"paymentStatus", "pending"}};
    struct Case {
        const char* name;
        const char* claim;  // company profile member that makes it eligible, or none
        json claim_value;
        json to;
        json stops;
        std::vector<std::string> own_taxes;
        std::vector<std::string> charged;  // the system fees and taxes applied, in order
        double price;
    } cases[] = {
        {"not eligible: only the company's own taxes",
         nullptr,
         nullptr,
         midtown,
         json::array(),
         {},
         {},
         114.32},
        {"unfunded partner is not eligible",
         "commercialPartner",
         unfunded_partner,
         midtown,
         json::array(),
         {},
         {},
         114.32},
        {"midtown: congestion, relief zone and the fund",
         "tlcBaseClaim",
         tlc_base,
         midtown,
         json::array(),
         {},
         {"system:nys-congestion-surcharge", "system:mta-crz-surcharge", "system:black-car-fund"},
         120.47},
        {"upper west side: congestion only",
         "commercialPartner",
         funded_partner,
         upper_west_side,
         json::array(),
         {},
         {"system:nys-congestion-surcharge", "system:black-car-fund"},
         119.70},
        {"to JFK: the airport fee",
         "tlcBaseClaim",
         tlc_base,
         jfk,
         json::array(),
         {},
         {"system:jfk-port-authority-fee", "system:black-car-fund"},
         120.47},
        {"a stop in midtown counts",
         "tlcBaseClaim",
         tlc_base,
         brooklyn,
         json::array({midtown}),
         {},
         {"system:nys-congestion-surcharge", "system:mta-crz-surcharge", "system:black-car-fund"},
         131.61},
        {"the company's own fund record wins",
         "tlcBaseClaim",
         tlc_base,
         brooklyn,
         json::array(),
         {"system:black-car-fund"},
         {"system:black-car-fund"},
         117.18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json reservation = trip(30, tuesday_noon, brooklyn, c.to);
        reservation["waypoints"] = c.stops;
        auto records = company({}, {}, c.own_taxes, 8.875, 0);
        // The eligibility member is added to the fixture profile only for cases that name one.
        if (c.claim) records.company_profile[c.claim] = c.claim_value;
        const json fare = fare_of(reservation, "sedan", records);
        std::vector<std::string> charged;
        for (const auto& tax : fare["taxes"]) {
            const std::string id = tax["id"].get<std::string>();
            // Only ids with the "system:" prefix are collected, in the order they appear in the
            // fare's taxes. This includes the company's own record with that id, which must also
            // carry systemDefault true and taxable false.
            if (id.rfind("system:", 0) != 0) continue;
            charged.push_back(id);
            EXPECT_EQ(tax["systemDefault"], true) << id;
            EXPECT_EQ(tax["taxable"], false) << id;
        }
        EXPECT_EQ(charged, c.charged);
        EXPECT_DOUBLE_EQ(fare["price"].get<double>(), c.price);
        EXPECT_EQ(fare["subtotals"]["afterSaleTaxUnit"], c.stops.empty() ? 9.32 : 10.21);
    }
}

TEST(FareEngine, QuoteModeAndTripsThatCannotBePriced) {
    const json quote = fare_of(trip(30), "bus", company());
    // The bus is in quote mode, so its fare has requestQuote set and price 0 instead of an error.
    EXPECT_EQ(quote["requestQuote"], true);
    EXPECT_EQ(quote["price"], 0);

    json unrouted = trip(30);
    unrouted.erase("distanceMeters");
    auto no_distance = price_trip(unrouted, record("vehicleTypes", "sedan"), company());
    ASSERT_FALSE(no_distance);
    // The message is compared exactly, since a dispatcher is shown it as it stands.
    EXPECT_EQ(no_distance.error(), "The trip's distance is unknown: calculate the route first.");

    json hourly_van = hourly_trip(120);
    // The van has bands in kilometres but no hourly tiers, so an hourly job fails with its name in
    // the message.
    auto no_hourly = price_trip(hourly_van, record("vehicleTypes", "van"), company());
    ASSERT_FALSE(no_hourly);
    EXPECT_EQ(no_hourly.error(), "Van has no hourly prices.");
}

TEST(Geofence, PointsInsideAnyRing) {
    // The fence has an empty "path" and two rings in "paths"; a point counts as inside when any
    // ring holds it.
    const json fence = {{"path", json::array()},
                        {"paths",
                         {{{"points", {{{"lat", 0}, {"lng", 0}}, {{"lat", 0}, {"lng", 1}}, {{"lat", 1}, {"lng", 1}}, {{"lat", 1}, {"lng", 0}}}}},
                          {{"points", {{{"lat", 5}, {"lng", 5}}, {{"lat", 5}, {"lng", 6}}, {{"lat", 6}, {"lng", 5}}}}}}}};
    EXPECT_TRUE(geofence_contains(fence, {0.5, 0.5}));
    EXPECT_TRUE(geofence_contains(fence, {5.2, 5.2}));
    // 5.9 + 5.9 = 11.8 is past the triangle's hypotenuse (lat + lng = 11), so the point is
    // outside. (3, 3) lies between the two rings.
    EXPECT_FALSE(geofence_contains(fence, {5.9, 5.9}));
    EXPECT_FALSE(geofence_contains(fence, {3, 3}));
    // A fence with no rings contains no point.
    EXPECT_FALSE(geofence_contains(json::object(), {0.5, 0.5}));
}

TEST(ZoneClock, WallClockAcrossClockChanges) {
    struct Case {
        std::int64_t instant;
        const char* date;
        int weekday;
        int minute;
    } cases[] = {
        {monday_8am, "2026-03-02", 1, 8 * 60},
        {1772955000, "2026-03-08", 0, 3 * 60 + 30},  // just after clocks went forward
        {1793511000, "2026-11-01", 0, 60 + 30},      // the first of the repeated 01:30s
    };
    // Each instant is converted with the New York rules; weekday 0 is Sunday and minute_of_day
    // counts from local midnight.
    for (const auto& c : cases) {
        auto local = zone_clock::unix_to_local(c.instant, "America/New_York");
        ASSERT_TRUE(local);
        EXPECT_EQ(local->date, c.date);
        EXPECT_EQ(local->weekday, c.weekday);
        EXPECT_EQ(local->minute_of_day, c.minute);
    }
    // A zone name that is not a known time zone yields no result instead of a time.
    EXPECT_FALSE(zone_clock::unix_to_local(0, "../../etc/passwd"));
}

}  // namespace
}  // namespace lc::pricing
