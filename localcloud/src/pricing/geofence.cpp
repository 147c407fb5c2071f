/*
 * Turns geofence records into rings of points and tests whether a point lies inside any of them.
 * rings_of gathers rings from both `path` and `paths` through point_of. compile_geofence keeps
 * those rings with a bounding box, and Fence::contains checks that box before running the even-odd
 * test on each ring. index_geofences compiles a whole list once by id, so many points can be
 * tested without reparsing.
 */
#include "pricing/geofence.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lc::pricing {

namespace {

using nlohmann::json;

std::optional<double> finite(const json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

std::vector<Point> ring_of(const json& points) {
    std::vector<Point> ring;
    if (!points.is_array()) return ring;
    for (const auto& entry : points) {
        if (auto point = point_of(entry)) ring.push_back(*point);
    }
    return ring;
}

// Every ring a geofence record holds, wherever it keeps them.
std::vector<std::vector<Point>> rings_of(const json& geofence) {
    std::vector<std::vector<Point>> rings;
    if (const auto path = geofence.find("path"); path != geofence.end() && path->is_array()) {
        // Only the first element decides the layout: if it is an array, `path` is a list of rings,
        // otherwise the whole array is one ring. Entries that are not valid points are dropped by
        // ring_of.
        if (!path->empty() && path->front().is_array()) {
            for (const auto& ring : *path) rings.push_back(ring_of(ring));
        } else {
            rings.push_back(ring_of(*path));
        }
    }
    if (const auto paths = geofence.find("paths"); paths != geofence.end() && paths->is_array()) {
        for (const auto& entry : *paths) {
            if (entry.is_object()) rings.push_back(ring_of(entry.value("points", json())));
        }
    }
    return rings;
}

}  // namespace

bool ring_contains(const std::vector<Point>& ring, Point point) {
    if (ring.size() < 3) return false;
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        // The straddle test means a.lat differs from b.lat, so this never divides by zero.
        // Example: a unit square and the point (0.5, 0.5). The edges at lng 0 and lng 1 straddle
        // lat 0.5, and only the crossing at lng 1 lies east of 0.5, so inside flips once to true.
        if ((a.lat > point.lat) != (b.lat > point.lat) &&
            point.lng < (b.lng - a.lng) * (point.lat - a.lat) / (b.lat - a.lat) + a.lng) {
            inside = !inside;
        }
    }
    return inside;
}

std::optional<Point> point_of(const json& value) {
    if (!value.is_object()) return std::nullopt;
    // `latitude` is read only when `lat` is absent; a `lat` that is present but non-numeric or
    // non-finite rejects the point.
    auto lat = finite(value.value("lat", value.value("latitude", json())));
    auto lng = finite(value.value("lng", value.value("longitude", json())));
    if (!lat || !lng) return std::nullopt;
    return Point{*lat, *lng};
}

bool geofence_contains(const json& geofence, Point point) {
    return compile_geofence(geofence).contains(point);
}

Fence compile_geofence(const json& geofence) {
    Fence fence;
    if (!geofence.is_object()) return fence;
    fence.rings = rings_of(geofence);
    // The box is seeded from the first point of any ring. With no points it stays at zeros, and
    // since no ring then has three points, contains is false.
    bool first = true;
    for (const auto& ring : fence.rings) {
        for (const Point& point : ring) {
            fence.min_lat = first ? point.lat : std::min(fence.min_lat, point.lat);
            fence.max_lat = first ? point.lat : std::max(fence.max_lat, point.lat);
            fence.min_lng = first ? point.lng : std::min(fence.min_lng, point.lng);
            fence.max_lng = first ? point.lng : std::max(fence.max_lng, point.lng);
            first = false;
        }
    }
    return fence;
}

bool Fence::contains(Point point) const {
    // The box spans every ring, so this early rejection never drops a point that some ring would
    // contain.
    if (point.lat < min_lat || point.lat > max_lat || point.lng < min_lng || point.lng > max_lng)
        return false;
    for (const auto& ring : rings) {
        if (ring_contains(ring, point)) return true;
    }
    return false;
}

FenceIndex index_geofences(const json& geofences) {
    FenceIndex index;
    if (!geofences.is_array()) return index;
    for (const auto& geofence : geofences) {
        const auto id = geofence.is_object() ? geofence.find("id") : geofence.end();
        if (id == geofence.end() || !id->is_string()) continue;
        // The first record of an id wins, as a search through the list would find it.
        index.by_id.try_emplace(id->get<std::string>(), compile_geofence(geofence));
    }
    return index;
}

}  // namespace lc::pricing
