/*
 * Checks the three reservation-form lookups against a harness seeded for tenant "acme" from the
 * pricing fixture's company record. It also seeds one known client. One test prices a trip and
 * walks through the refusals. Another finds a flight inside a time window and misses it just
 * outside. The last checks whether an e-mail address is already known.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "api/lookups/endpoints.hpp"
#include "api/testing/api_harness.hpp"

namespace lc::api::lookups {
namespace {

using nlohmann::json;

class LookupsTest : public test_support::ApiHarness {
  protected:
    // Each test starts from the same seed. The company fixture is split into one document per
    // record under users/acme/{collection}/{id}, plus a single client document, before any request
    // is sent.
    LookupsTest() : ApiHarness(endpoints()) {
        std::ifstream file(TOVRA_PRICING_FIXTURES "/company.json");
        std::stringstream text;
        text << file.rdbuf();
        const json company = json::parse(text.str());
        std::vector<std::pair<std::string, json>> documents;
        // Every record must carry a string "id". get<std::string>() throws on a record without
        // one, which fails the constructor rather than seeding a document at a made-up path.
        auto add = [&](const char* collection, const json& records) {
            for (const auto& record : records)
                documents.push_back({fmt::format("users/acme/{}/{}", collection, record["id"].get<std::string>()), record});
        };
        add("company-profiles", json::array({company["companyProfile"]}));
        add("geofences", company["geofences"]);
        add("vehicle-types", company["vehicleTypes"]);
        add("taxes", json::array({company["taxes"][3]}));  // the Black Car Fund only
        documents.push_back({"users/acme/clients/c1", {{"email", "Ann@Example.com"}, {"firstName", "Ann"}, {"lastName", "Lee"}}});
        seed(documents);
    }

    // The distance is given directly as 30 miles, that is 30 × 1609.344 = 48280.32 meters. Pickup
    // and drop-off share one point.
    json trip(const char* vehicle_type) {
        return {{"reservation",
                 {{"vehicleTypeId", vehicle_type},
                  {"distanceMeters", 30 * 1609.344},
                  {"day", 1772557200},
                  {"pu", {{"coordinates", {{"lat", 40.6782}, {"lng", -73.9442}}}}},
                  {"do", {{"coordinates", {{"lat", 40.6782}, {"lng", -73.9442}}}}}}}};
    }
};

TEST_F(LookupsTest, PricesTheChosenVehicleTypeFromTheCompanysRecords) {
    auto answer = send(api_request("POST", "widget/acme/main/vehicle-rates", trip("sedan")), "acme");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    ASSERT_EQ(answer.body["ratesPack"].size(), 1u);
    const json& fare = answer.body["ratesPack"][0]["fare"];
    EXPECT_EQ(answer.body["ratesPack"][0]["vehicleTypeId"], "sedan");
    // 105.00 ride, 8.875% sales tax 9.32, 3% card fee 3.43, 2.5% Black Car Fund 2.94.
    EXPECT_DOUBLE_EQ(fare["price"].get<double>(), 120.69);

    // Each row names the path, the body, the tenant the request is sent as, and the status
    // expected: another company's widget 403, an unknown widget 404, an unknown vehicle type 404,
    // and a body without "reservation" 400.
    struct Refusal {
        const char* path;
        json body;
        const char* as;
        int status;
    } refusals[] = {
        {"widget/other/main/vehicle-rates", trip("sedan"), "acme", 403},
        {"widget/acme/nowhere/vehicle-rates", trip("sedan"), "acme", 404},
        {"widget/acme/main/vehicle-rates", trip("limousine"), "acme", 404},
        {"widget/acme/main/vehicle-rates", json::object(), "acme", 400},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.path);
        EXPECT_EQ(send(api_request("POST", refusal.path, refusal.body), refusal.as).status, refusal.status);
    }
    // Only the distance is removed, so the refusal must come from the missing distance and carry
    // its own message.
    json unrouted = trip("sedan");
    unrouted["reservation"].erase("distanceMeters");
    auto failed = send(api_request("POST", "widget/acme/main/vehicle-rates", unrouted), "acme");
    EXPECT_EQ(failed.status, 400);
    EXPECT_EQ(failed.body["message"], "The trip's distance is unknown: calculate the route first.");
}

TEST_F(LookupsTest, FindsAFlightInItsWindow) {
    // Only the search window changes between calls. The airline, the flight number (sent with an
    // encoded leading space) and the airports stay fixed.
    auto lookup = [&](const std::string& start, const std::string& end) {
        return send(api_request("GET", "flights-schedules/" + start + "/" + end +
                                           "/DL/null/DL/%20404/100/0/JFK/Manhattan"),
                    "acme");
    };
    // DL 404 lands at JFK at 15:25 New York time (19:25 UTC in July).
    auto found = lookup("2026-07-01T00:00:00.000Z", "2026-07-01T20:00:00.000Z");
    ASSERT_EQ(found.status, 200) << found.body.dump();
    EXPECT_EQ(found.body["flight"]["iata"], "DL");
    // A window that opens one minute after the 19:25 UTC landing must find no flight. So a start
    // bound later than the arrival excludes it.
    EXPECT_EQ(lookup("2026-07-01T19:26:00.000Z", "2026-07-01T20:00:00.000Z").body["flight"], nullptr);
    // A start that is not a timestamp is refused outright instead of matching nothing.
    EXPECT_EQ(lookup("yesterday", "2026-07-01T20:00:00.000Z").status, 400);
}

TEST_F(LookupsTest, ChecksWhetherAnEmailIsKnown) {
    auto ann = send(api_request("GET", "users/check-existance/%20ann%40example.com"), "acme");
    ASSERT_EQ(ann.status, 200) << ann.body.dump();
    EXPECT_EQ(ann.body["exists"], true);
    EXPECT_EQ(ann.body["isClient"], true);
    EXPECT_EQ(ann.body["general"]["lastname"], "Lee");
    EXPECT_EQ(send(api_request("GET", "users/check-existance/new%40example.com"), "acme").body["exists"], false);
    // Text without the shape of an address is a 400, not a plain "exists": false.
    EXPECT_EQ(send(api_request("GET", "users/check-existance/not-an-address"), "acme").status, 400);
}

}  // namespace
}  // namespace lc::api::lookups
