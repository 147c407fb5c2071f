#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <regex>
#include <set>
#include <string>

#include "standins/maps_answers.hpp"
#include "standins/maps_gazetteer.hpp"
#include "standins/maps_web_assets.hpp"

namespace lc::standins::maps {
namespace {

constexpr std::string_view kKey = "AIzaStandInKey_0123456789abcdefghijklmn";  // 39 characters

const Gazetteer& bundled() {
    static const Gazetteer gazetteer = [] {
        auto parsed = Gazetteer::parse(maps_gazetteer_source());
        if (!parsed) throw std::runtime_error(parsed.error());
        return std::move(*parsed);
    }();
    return gazetteer;
}

http::QueryMap query(std::initializer_list<std::pair<std::string, std::string>> pairs,
                     bool with_key = true) {
    http::QueryMap map(pairs.begin(), pairs.end());
    if (with_key) map.emplace("key", std::string(kKey));
    return map;
}

std::string first_name(const nlohmann::json& places, const char* key = "name") {
    return places.empty() ? "" : places[0].value(key, std::string());
}

TEST(MapsGazetteer, BundledEntriesHaveWellFormedIdsAndUniqueIds) {
    std::regex place_id("ChIJ[A-Za-z0-9_-]{12,}");
    std::set<std::string> seen;
    int without_postal_code = 0;
    for (const auto& place : bundled().places()) {
        EXPECT_TRUE(std::regex_match(place.place_id, place_id)) << place.place_id;
        EXPECT_TRUE(seen.insert(place.place_id).second) << place.place_id;
        bool has_postal = false;
        for (const auto& component : place.address_components) {
            for (const auto& type : component["types"])
                has_postal = has_postal || type == "postal_code";
        }
        without_postal_code += has_postal ? 0 : 1;
    }
    EXPECT_GE(bundled().places().size(), 55u);
    EXPECT_GT(without_postal_code, 0);
}

TEST(MapsGazetteer, RefusesMalformedDocuments) {
    for (std::string_view text :
         {"", "[]", "{\"places\": 3}", "{\"places\": [{\"name\": \"x\"}]}",
          "{\"places\": [{\"place_id\":\"ChIJabcdefghijkl\",\"name\":\"x\","
          "\"formatted_address\":\"y\",\"location\":{\"lat\":\"1\",\"lng\":2}}]}"}) {
        EXPECT_FALSE(Gazetteer::parse(text).has_value()) << text;
    }
}

TEST(MapsAutocomplete, MatchesEveryWordAgainstNameAddressAndAliases) {
    struct Case {
        std::string input;
        std::string first;  // "" = no prediction
        std::size_t at_least;
    };
    for (const auto& [input, first, at_least] : std::initializer_list<Case>{
             {"JFK", "John F. Kennedy International Airport", 1},
             {"laguardia", "LaGuardia Airport", 1},
             {"Newark airport", "Newark Liberty International Airport", 1},
             {"grand central", "Grand Central Terminal", 1},
             {"hotel athenee", "Hôtel Plaza Athénée", 1},  // accents ignored
             {"HÔTEL", "Hôtel Plaza Athénée", 1},
             {"bedford brooklyn", "85 Bedford Ave", 1},
             {"new york", "New York", 8},  // capped at eight
             {"zzzz nowhere", "", 0},
             {"   ", "", 0}}) {
        auto answer = maps::answer(Operation::Autocomplete, bundled(), query({{"input", input}}));
        auto& predictions = answer.body["predictions"];
        if (first.empty()) {
            EXPECT_EQ(answer.body["status"], "ZERO_RESULTS") << input;
            continue;
        }
        EXPECT_EQ(answer.body["status"], "OK") << input;
        EXPECT_LE(predictions.size(), 8u);
        EXPECT_GE(predictions.size(), at_least) << input;
        EXPECT_EQ(predictions[0]["structured_formatting"]["main_text"], first) << input;
    }
}

TEST(MapsAutocomplete, PredictionSplitsNameFromTheRestOfTheAddress) {
    auto answer = maps::answer(Operation::Autocomplete, bundled(), query({{"input", "200 Park"}}));
    const auto& prediction = answer.body["predictions"][0];
    EXPECT_EQ(prediction["structured_formatting"]["main_text"], "200 Park Ave");
    EXPECT_EQ(prediction["structured_formatting"]["secondary_text"], "New York, NY 10166, USA");
    EXPECT_EQ(prediction["description"], "200 Park Ave, New York, NY 10166, USA");
}

TEST(MapsGeocode, ForwardReverseAndById) {
    struct Case {
        http::QueryMap parameters;
        std::string status;
        std::string first_address;
    };
    for (const auto& [parameters, status, first_address] : std::initializer_list<Case>{
             {query({{"address", "Penn Station"}}), "OK", "New York, NY 10001, USA"},
             {query({{"address", "grand central terminal, 89 e 42nd st, new york, ny 10017, usa"}}),
              "OK", "89 E 42nd St, New York, NY 10017, USA"},
             {query({{"address", "100 Washington St"}}), "OK",
              "100 Washington St, Hoboken, NJ 07030, USA"},
             {query({{"address", "Atlantis Boulevard 1"}}), "ZERO_RESULTS", ""},
             {query({{"address", "40.75275, -73.97725"}}), "OK",
              "89 E 42nd St, New York, NY 10017, USA"},
             {query({{"latlng", "40.6413,-73.7781"}}), "OK", "Queens, NY 11430, USA"},
             {query({{"latlng", "30.0,-40.0"}}), "ZERO_RESULTS",
              ""},  // mid-Atlantic: nothing within 2 km
             {query({{"latlng", "91,0"}}), "INVALID_REQUEST", ""},
             {query({}), "INVALID_REQUEST", ""},
         }) {
        auto answer = maps::answer(Operation::Geocode, bundled(), parameters);
        EXPECT_EQ(answer.body["status"], status) << answer.body.dump();
        if (!first_address.empty()) {
            EXPECT_EQ(first_name(answer.body["results"], "formatted_address"), first_address);
            EXPECT_TRUE(answer.body["results"][0]["geometry"]["location"]["lat"].is_number());
        }
    }
}

TEST(MapsDetails, ReturnsOnlyTheFieldsAskedFor) {
    std::string jfk = bundled().suggest("JFK", 1).front()->place_id;
    auto some =
        maps::answer(Operation::Details, bundled(),
                     query({{"place_id", jfk}, {"fields", "formatted_address,geometry,name"}}));
    EXPECT_EQ(some.body["status"], "OK");
    EXPECT_EQ(some.body["result"].size(), 3u);
    EXPECT_FALSE(some.body["result"].contains("place_id"));

    auto all = maps::answer(Operation::Details, bundled(), query({{"place_id", jfk}}));
    EXPECT_EQ(all.body["result"]["place_id"], jfk);
    EXPECT_FALSE(all.body["result"]["address_components"].empty());

    EXPECT_EQ(
        maps::answer(Operation::Details, bundled(), query({{"place_id", "ChIJdoesNotExist00"}}))
            .body["status"],
        "NOT_FOUND");
    EXPECT_EQ(maps::answer(Operation::Details, bundled(),
                           query({{"place_id", jfk}, {"fields", "rating"}}))
                  .body["status"],
              "INVALID_REQUEST");
}

TEST(MapsDirections, StraightLineLegsAndRefusals) {
    auto penn = bundled().geocode_text("Penn Station", 1).front();
    auto jfk = bundled().geocode_text("JFK", 1).front();
    std::string penn_point = fmt::format("{},{}", penn->location.lat, penn->location.lng);

    auto answer = maps::answer(Operation::Directions, bundled(),
                               query({{"origin", penn_point},
                                      {"waypoint", "Grand Central"},
                                      {"destination", "place_id:" + jfk->place_id}}));
    ASSERT_EQ(answer.body["status"], "OK") << answer.body.dump();
    const auto& route = answer.body["routes"][0];
    ASSERT_EQ(route["legs"].size(), 2u);
    double straight = haversine_metres(penn->location, jfk->location);
    long total = route["legs"][0]["distance"]["value"].get<long>() +
                 route["legs"][1]["distance"]["value"].get<long>();
    EXPECT_GE(total, std::lround(straight * 1.3) - 2);  // the detour via Grand Central only adds
    for (const auto& leg : route["legs"]) {
        long metres = leg["distance"]["value"];
        EXPECT_EQ(leg["duration"]["value"].get<long>(), std::lround(metres / 11.0));
    }
    EXPECT_EQ(route["legs"][1]["end_location"]["lat"], jfk->location.lat);
    // About one point every 500 m of straight line, never fewer than the stops.
    auto points = route["overview_path"].size();
    EXPECT_GE(points, static_cast<std::size_t>(straight / 500.0));
    EXPECT_LE(points, static_cast<std::size_t>(straight / 500.0) + 6);

    struct Refusal {
        http::QueryMap parameters;
        std::string status;
    };
    for (const auto& [parameters, status] : std::initializer_list<Refusal>{
             {query({{"origin", "JFK"}, {"destination", "HNL"}}), "ZERO_RESULTS"},
             {query(
                  {{"origin", "JFK"}, {"waypoint", "Nowhere Special 99"}, {"destination", "LGA"}}),
              "NOT_FOUND"},
             {query({{"origin", "JFK"}}), "INVALID_REQUEST"},
             {[] {
                  auto many = query({{"origin", "JFK"}, {"destination", "LAX"}});
                  for (int i = 0; i < 26; ++i) many.emplace("waypoint", i % 2 ? "BOS" : "LAX");
                  return many;
              }(),
              "MAX_WAYPOINTS_EXCEEDED"},
             {query({{"origin", "JFK"}, {"destination", "LGA"}, {"status", "OVER_QUERY_LIMIT"}}),
              "OVER_QUERY_LIMIT"},
             {query({{"origin", "JFK"}, {"destination", "LGA"}}, /*with_key=*/false),
              "REQUEST_DENIED"},
         }) {
        EXPECT_EQ(maps::answer(Operation::Directions, bundled(), parameters).body["status"],
                  status);
    }
}

TEST(MapsAnswers, KeyShapeAndForcedStatuses) {
    struct Case {
        std::string key;
        bool well_formed;
    };
    for (const auto& [key, well_formed] :
         std::initializer_list<Case>{{std::string(kKey), true},
                                     {"short", false},
                                     {std::string(39, ' '), false},
                                     {std::string(38, 'a') + "!", false},
                                     {std::string(40, 'a'), false}}) {
        EXPECT_EQ(is_well_formed_key(key), well_formed) << key;
    }
    for (std::string status : {"REQUEST_DENIED", "OVER_QUERY_LIMIT", "UNKNOWN_ERROR"}) {
        auto answer = maps::answer(Operation::Autocomplete, bundled(),
                                   query({{"input", "JFK"}, {"status", status}}));
        EXPECT_EQ(answer.body["status"], status);
    }
    EXPECT_EQ(maps::answer(Operation::Geocode, bundled(),
                           query({{"address", "JFK"}, {"status", "OK; drop"}}))
                  .http_status,
              400);
}

TEST(MapsParsing, LatLngTexts) {
    struct Case {
        std::string text;
        bool valid;
    };
    for (const auto& [text, valid] : std::initializer_list<Case>{{"40.7,-73.9", true},
                                                                 {" 40.7 , -73.9 ", true},
                                                                 {"+1,2", true},
                                                                 {"40.7", false},
                                                                 {"a,b", false},
                                                                 {"100,0", false},
                                                                 {"0,181", false},
                                                                 {"nan,1", false},
                                                                 {"1,2,3", false},
                                                                 {"", false}}) {
        EXPECT_EQ(parse_lat_lng(text).has_value(), valid) << text;
    }
}

}  // namespace
}  // namespace lc::standins::maps
