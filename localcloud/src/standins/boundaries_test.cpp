/*
 * Tests part_of directly against the built-in boundary data. It covers the ordered boundaries for
 * known places, the properties and geometry returned, a hole inside a multipolygon, empty answers
 * outside every boundary, and the 401 and 400 refusals. lookup builds the query a client would
 * send, and names reduces each feature to a comparable string.
 */
#include "standins/boundaries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc::standins::boundaries {
namespace {

using nlohmann::json;

// 32 hexadecimal characters mixing lower and upper case, so both cases are shown to pass.
constexpr const char* kKey = "0123456789abcdef0123456789ABCDEF";

Answer lookup(const std::string& lat, const std::string& lon, const std::string& key = kKey) {
    return part_of({{"apiKey", key}, {"geometry", "geometry_10000"}, {"lat", lat}, {"lon", lon}});
}

// "name/level" of each feature, in answer order.
std::vector<std::string> names(const Answer& answer) {
    std::vector<std::string> found;
    for (const auto& feature : answer.body.at("features")) {
        // categories[1] holds the level: "administrative.city_level" gives "city_level", so a
        // feature reads as "New York/city_level".
        std::string level = feature["properties"]["categories"][1];
        found.push_back(feature["properties"]["name"].get<std::string>() + "/" +
                        level.substr(level.find('.') + 1));
    }
    return found;
}

TEST(Boundaries, AnswersTheBoundariesHoldingAPointMostLocalFirst) {
    struct Case {
        const char* place;
        const char* lat;
        const char* lon;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Times Square",
         "40.758",
         "-73.9855",
         {"Manhattan/district_level", "New York County/county_level", "New York/city_level",
          "New York/state_level", "United States/country_level"}},
        {"Barclays Center",
         "40.6826",
         "-73.9754",
         {"Brooklyn/district_level", "Kings County/county_level", "New York/city_level",
          "New York/state_level", "United States/country_level"}},
        {"JFK",
         "40.6413",
         "-73.7781",
         {"Queens County/county_level", "New York/city_level", "New York/state_level",
          "United States/country_level"}},
        {"Hoboken",
         "40.744",
         "-74.0324",
         {"Hudson County/county_level", "New Jersey/state_level", "United States/country_level"}},
        {"Stamford",
         "41.0534",
         "-73.5387",
         {"Fairfield County/county_level", "Connecticut/state_level",
          "United States/country_level"}},
        {"Los Angeles",
         "34.0522",
         "-118.2437",
         {"Los Angeles County/county_level", "California/state_level",
          "United States/country_level"}},
    };
    // The expected lists follow the data file order, most local first. Hoboken and Stamford fall
    // outside the city and JFK outside any district, so those levels are absent.
    for (const auto& c : cases) {
        const auto answer = lookup(c.lat, c.lon);
        // ASSERT stops at the first wrong status, since the checks after it read the body.
        ASSERT_EQ(answer.status, 200) << c.place;
        EXPECT_EQ(answer.body["type"], "FeatureCollection") << c.place;
        EXPECT_EQ(names(answer), c.expected) << c.place;
    }
}

TEST(Boundaries, FeaturesCarryTheServiceProperties) {
    const auto answer = lookup("40.758", "-73.9855");
    // Index 2 is the city, the third entry the first test expects for Times Square.
    const json& city = answer.body["features"][2];
    EXPECT_EQ(city["properties"]["categories"],
              json({"administrative", "administrative.city_level"}));
    EXPECT_EQ(city["properties"]["country"], "United States");
    EXPECT_EQ(city["properties"]["state"], "New York");
    EXPECT_FALSE(city["properties"]["place_id"].get<std::string>().empty());
    // The city is the five boroughs dissolved into one shape: Staten Island stands apart.
    EXPECT_EQ(city["geometry"]["type"], "MultiPolygon");
    EXPECT_GE(city["geometry"]["coordinates"].size(), 2u);
}

TEST(Boundaries, ThreeIslandsComeAsOneMultiPolygonWithAHoleInTheMiddleIsland) {
    // This point lies in the islands' county and in nothing wider, so only that feature is
    // returned.
    const auto answer = lookup("30.5", "-40.5");
    ASSERT_EQ(names(answer), std::vector<std::string>{"Three Islands/county_level"});
    const json& geometry = answer.body["features"][0]["geometry"];
    EXPECT_EQ(geometry["type"], "MultiPolygon");
    ASSERT_EQ(geometry["coordinates"].size(), 3u);
    EXPECT_EQ(geometry["coordinates"][1].size(), 2u);  // outer ring and lagoon
    // The lagoon is water: a point in it is in no boundary; the island around it is.
    EXPECT_TRUE(lookup("30.5", "-38.5").body["features"].empty());
    // At 30.1 the point lies on the island south of the lagoon point, so it is inside again.
    EXPECT_EQ(lookup("30.1", "-38.5").body["features"].size(), 1u);
}

TEST(Boundaries, APointOutsideEverythingGetsAnEmptyCollection) {
    for (const auto& [lat, lon] : std::vector<std::pair<std::string, std::string>>{
             {"10", "-30"}, {"-33.86", "151.2"}, {"90", "180"}}) {
        const auto answer = lookup(lat, lon);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, json({{"type", "FeatureCollection"}, {"features", json::array()}}));
    }
}

TEST(Boundaries, RefusesMalformedKeysAndPoints) {
    // An empty key, 31 and 33 characters, a non-hex 'g', and a longer non-hex string are each
    // refused with 401.
    for (const std::string key :
         {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
          "0123456789abcdef0123456789abcdeg", "local-maps-browser-key-0000000000000000"}) {
        const auto answer = lookup("40.758", "-73.9855", key);
        EXPECT_EQ(answer.status, 401) << key;
        EXPECT_EQ(answer.body["statusCode"], 401);
    }
    // With no apiKey at all the answer is 401, even though the point is valid.
    EXPECT_EQ(part_of({{"lat", "40.7"}, {"lon", "-74"}}).status, 401);
    // Each pair breaks one rule: empty text, a word, out of range, NaN, or trailing characters.
    for (const auto& [lat, lon] :
         std::vector<std::pair<std::string, std::string>>{{"", "-74"},
                                                          {"40.7", ""},
                                                          {"north", "-74"},
                                                          {"91", "-74"},
                                                          {"40.7", "-181"},
                                                          {"nan", "-74"},
                                                          {"40.7x", "-74"}}) {
        EXPECT_EQ(lookup(lat, lon).status, 400) << lat << "," << lon;
    }
}

}  // namespace
}  // namespace lc::standins::boundaries
