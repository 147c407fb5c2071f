#pragma once
// The Maps stand-in's knowledge of the world: a small bundled gazetteer and the lookups the
// browser script needs (suggestions, geocoding both ways, straight-line driving directions).
// Pure functions over immutable data; safe to call from any thread.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace lc::standins::maps {

struct LatLng {
    double lat = 0;
    double lng = 0;
};

struct Place {
    std::string place_id;
    std::string name;
    std::string formatted_address;
    std::vector<std::string> types;
    std::vector<std::string> aliases;
    LatLng location;
    nlohmann::json address_components = nlohmann::json::array();

    // The address without the leading name, as suggestion lists show it under the name.
    std::string secondary_text() const;
    // "name, secondary text": the full text of a suggestion.
    std::string description() const;
};

class Gazetteer {
  public:
    // Reads {"places": [...]}; every entry needs place_id, name, formatted_address and location.
    static tl::expected<Gazetteer, std::string> parse(std::string_view json_text);

    const std::vector<Place>& places() const { return places_; }
    const Place* find_by_id(std::string_view place_id) const;

    // Every word of `input` (case and accents ignored) must appear in the name, address or
    // aliases. Alias hits come first, then names starting with the input; at most `limit`.
    std::vector<const Place*> suggest(std::string_view input, std::size_t limit) const;

    // Exact matches on name, address, "name, address" or alias first, then substrings of them.
    std::vector<const Place*> geocode_text(std::string_view text, std::size_t limit) const;

    // Places within `radius_metres` of `point`, nearest first.
    std::vector<const Place*> nearby(LatLng point, double radius_metres, std::size_t limit) const;

  private:
    std::vector<Place> places_;
};

// Lower case with the Latin-1 accents removed ("Hôtel" -> "hotel").
std::string fold_for_search(std::string_view text);

double haversine_metres(LatLng a, LatLng b);

// "40.7,-73.9" (spaces allowed); nullopt unless both numbers are in range.
std::optional<LatLng> parse_lat_lng(std::string_view text);

struct RouteLeg {
    LatLng start;
    LatLng end;
    std::string start_address;
    std::string end_address;
    long distance_metres = 0;
    long duration_seconds = 0;
};

struct DrivingRoute {
    std::vector<RouteLeg> legs;
    std::vector<LatLng> overview_path;
};

// A Directions status other than "OK": NOT_FOUND, ZERO_RESULTS, INVALID_REQUEST.
struct RouteRefusal {
    std::string status;
    std::string message;
};

// No road graph: each leg is the great-circle distance x 1.3 at 11 m/s, and the path is the
// straight segments sampled about every 500 m. Stops are "lat,lng", "place_id:ID" or text.
tl::expected<DrivingRoute, RouteRefusal> plan_driving_route(const Gazetteer& gazetteer,
                                                            const std::vector<std::string>& stops);

}  // namespace lc::standins::maps
