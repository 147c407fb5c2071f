/*
 * Checks that the style is consistent with what it points to. Every layer's source must be
 * declared, every declared source must be served and parse as a non-empty FeatureCollection, and
 * all addresses must be absolute under the given base. It also tests which glyph ranges and Host
 * values are accepted and which are refused.
 */
#include "standins/map_style.hpp"

#include <gtest/gtest.h>

#include <set>

namespace lc::standins::map {
namespace {

using nlohmann::json;

TEST(MapStyle, EveryLayerDrawsFromAServedSourceAtAbsoluteAddresses) {
    const json style = liberty_style("http://127.0.0.1:40123", std::nullopt);
    EXPECT_EQ(style["version"], 8);
    EXPECT_EQ(style["glyphs"], "http://127.0.0.1:40123/fonts/{fontstack}/{range}.pbf");
    std::set<std::string> types;
    for (const auto& layer : style["layers"]) {
        types.insert(layer["type"].get<std::string>());
        // The background layer has no source, so it is skipped here.
        if (!layer.contains("source")) continue;
        const std::string source = layer["source"];
        ASSERT_TRUE(style["sources"].contains(source)) << source;
    }
    for (const auto& [name, source] : style["sources"].items()) {
        EXPECT_EQ(source["data"],
                  "http://127.0.0.1:40123/styles/liberty/data/" + name + ".geojson");
        auto data = geojson_source(name);
        ASSERT_TRUE(data) << name;
        // Parsing without exceptions yields a discarded value on bad input, which the type check
        // below then reports against the source's name.
        auto parsed = json::parse(*data, nullptr, false);
        ASSERT_EQ(parsed.value("type", ""), "FeatureCollection") << name;
        EXPECT_FALSE(parsed["features"].empty()) << name;
    }
    // The style must use exactly these five layer types, including the empty fill-extrusion layer.
    EXPECT_EQ(types,
              (std::set<std::string>{"background", "fill", "line", "fill-extrusion", "symbol"}));
    // With a data status, every source address gains the failure query.
    const json failing = liberty_style("http://localhost:5001", 500);
    EXPECT_EQ(failing["sources"]["places"]["data"],
              "http://localhost:5001/styles/liberty/data/places.geojson?standin_status=500");
}

TEST(MapStyle, GlyphRangesAndHosts) {
    ASSERT_TRUE(glyph_range("0-255"));
    EXPECT_GT(glyph_range("0-255")->size(), 10000u);
    EXPECT_GT(glyph_range("256-511")->size(), 10000u);
    EXPECT_EQ(glyph_range("512-767"), std::string_view());  // valid, no glyphs
    // Each of these breaks one rule: "0-256" has the wrong width, "1-256" is off the grid, "a-b"
    // and "" are not numbers, "-255" lacks a start, and "65536-65791" lies past 65535.
    for (std::string_view bad : {"0-256", "1-256", "a-b", "", "-255", "65536-65791"})
        EXPECT_FALSE(glyph_range(bad)) << bad;

    EXPECT_EQ(base_from_host("127.0.0.1:5001"), "http://127.0.0.1:5001");
    EXPECT_EQ(base_from_host("[::1]:8080"), "http://[::1]:8080");
    // Each of these contains a character outside the allowed set, or is empty.
    for (std::string_view bad : {"", "evil.example/x", "a\"b", "host name", "x@y"})
        EXPECT_FALSE(base_from_host(bad)) << bad;
}

}  // namespace
}  // namespace lc::standins::map
