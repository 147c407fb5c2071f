/*
 * Answers which prebuilt boundaries contain a point. The GeoJSON features are parsed once, on
 * first use, into polygons of lat/lng rings, and each boundary keeps its original feature to
 * return. part_of checks the API key, then parses the two coordinates. It then walks every
 * boundary in file order and collects each one that holds the point.
 */
#include "standins/boundaries.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "pricing/geofence.hpp"

namespace lc::standins {
// Embedded from localcloud/fixtures/boundaries.geojson (scripts/build-boundaries.mjs).
std::string_view boundaries_source();
}  // namespace lc::standins

namespace lc::standins::boundaries {

namespace {

using nlohmann::json;
using pricing::Point;

using Ring = std::vector<Point>;
// Outer ring first, then holes.
using Polygon = std::vector<Ring>;

struct Boundary {
    json feature;
    std::vector<Polygon> polygons;
};

Ring ring_of(const json& positions) {
    Ring ring;
    for (const auto& position : positions) {
        // GeoJSON positions are [lng, lat], so the two are swapped into Point{lat, lng}; at()
        // throws on a position with fewer than two numbers.
        ring.push_back({position.at(1).get<double>(), position.at(0).get<double>()});
    }
    return ring;
}

Polygon polygon_of(const json& rings) {
    Polygon polygon;
    for (const auto& ring : rings) polygon.push_back(ring_of(ring));
    return polygon;
}

std::vector<Boundary> load() {
    std::vector<Boundary> boundaries;
    const json collection = json::parse(boundaries_source());
    for (const auto& feature : collection.at("features")) {
        const auto& geometry = feature.at("geometry");
        Boundary boundary{feature, {}};
        // Any type other than "Polygon" is read as a list of polygons, the MultiPolygon layout.
        if (geometry.at("type") == "Polygon") {
            boundary.polygons.push_back(polygon_of(geometry.at("coordinates")));
        } else {
            for (const auto& polygon : geometry.at("coordinates")) {
                boundary.polygons.push_back(polygon_of(polygon));
            }
        }
        boundaries.push_back(std::move(boundary));
    }
    return boundaries;
}

// The data file is built in file order from most local to widest; parsed once.
const std::vector<Boundary>& all_boundaries() {
    static const std::vector<Boundary> boundaries = load();
    return boundaries;
}

bool polygon_contains(const Polygon& polygon, Point point) {
    // A point must be in the outer ring and in none of the holes, so a point inside a lagoon ring
    // counts as outside.
    if (polygon.empty() || !pricing::ring_contains(polygon.front(), point)) return false;
    for (std::size_t hole = 1; hole < polygon.size(); ++hole) {
        if (pricing::ring_contains(polygon[hole], point)) return false;
    }
    return true;
}

std::optional<std::string> first(const std::vector<std::pair<std::string, std::string>>& query,
                                 std::string_view key) {
    // The first pair with the key wins; later duplicates are ignored.
    for (const auto& [name, value] : query) {
        if (name == key) return value;
    }
    return std::nullopt;
}

std::optional<double> coordinate(const std::optional<std::string>& text, double limit) {
    if (!text || text->empty()) return std::nullopt;
    double value = 0;
    const char* end = text->data() + text->size();
    auto [stop, error] = std::from_chars(text->data(), end, value);
    // The whole text must parse. "40.7x" stops early, and "nan" parses but is not finite, so both
    // are refused. The limit is inclusive, so 90 passes and 91 does not.
    if (error != std::errc{} || stop != end || !std::isfinite(value) || std::abs(value) > limit) {
        return std::nullopt;
    }
    return value;
}

// The service's error body.
Answer refusal(int status, std::string_view error, std::string_view message) {
    return {status, {{"statusCode", status}, {"error", error}, {"message", message}}};
}

}  // namespace

bool is_well_formed_key(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

Answer part_of(const std::vector<std::pair<std::string, std::string>>& query) {
    // The key is checked before the point, so a request missing both gets 401.
    if (!is_well_formed_key(first(query, "apiKey").value_or(""))) {
        return refusal(401, "Unauthorized", "apiKey must be 32 hexadecimal characters");
    }
    const auto lat = coordinate(first(query, "lat"), 90);
    const auto lon = coordinate(first(query, "lon"), 180);
    if (!lat || !lon) return refusal(400, "Bad Request", "lat and lon must be numbers in range");
    json features = json::array();
    for (const auto& boundary : all_boundaries()) {
        for (const auto& polygon : boundary.polygons) {
            if (polygon_contains(polygon, {*lat, *lon})) {
                features.push_back(boundary.feature);
                // One containing polygon is enough; the break keeps a boundary from being listed
                // twice.
                break;
            }
        }
    }
    return {200, {{"type", "FeatureCollection"}, {"features", std::move(features)}}};
}

}  // namespace lc::standins::boundaries
