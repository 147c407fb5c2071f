#pragma once
// Whether a point lies inside a company geofence. A geofence record keeps its area in `path`
// (one ring of {lat, lng}, or a list of rings) and `paths` ([{points: ring}]); a point inside
// any ring is inside the geofence, so islands and separate parts all count.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lc::pricing {

struct Point {
    double lat = 0;
    double lng = 0;
};

// {lat, lng} (or {latitude, longitude}) with finite numbers; nullopt otherwise.
std::optional<Point> point_of(const nlohmann::json& value);

// Even-odd rule over one ring; the ring need not repeat its first point. Fewer than three
// points contain nothing.
bool ring_contains(const std::vector<Point>& ring, Point point);

bool geofence_contains(const nlohmann::json& geofence, Point point);

// A geofence read once for many point tests: its rings and their bounding box.
struct Fence {
    std::vector<std::vector<Point>> rings;
    double min_lat = 0, max_lat = 0, min_lng = 0, max_lng = 0;

    bool contains(Point point) const;
};

Fence compile_geofence(const nlohmann::json& geofence);

// Geofence records by id, compiled.
struct FenceIndex {
    std::unordered_map<std::string, Fence> by_id;
};

FenceIndex index_geofences(const nlohmann::json& geofences);

}  // namespace lc::pricing
