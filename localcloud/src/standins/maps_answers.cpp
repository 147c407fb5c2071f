#include "standins/maps_answers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace lc::standins::maps {
namespace {

// Autocomplete returns at most 8 suggestions, geocode at most 5 results, and reverse lookups
// search within 2 km of the point.
constexpr std::size_t kMaxPredictions = 8;
constexpr std::size_t kMaxGeocodeResults = 5;
constexpr double kReverseGeocodeRadiusMetres = 2000.0;
// Google's own limit; it also bounds the size of an answer.
constexpr std::size_t kMaxWaypoints = 25;

// The only values the `status` test knob may force; any other value gets an HTTP 400 instead.
constexpr std::array<std::string_view, 6> kForcibleStatuses = {
    "OVER_QUERY_LIMIT", "REQUEST_DENIED", "UNKNOWN_ERROR",
    "INVALID_REQUEST",  "ZERO_RESULTS",   "NOT_FOUND"};

// The field names the details `fields` filter accepts; each one is a key that `place_result`
// always writes.
constexpr std::array<std::string_view, 6> kDetailFields = {
    "address_components", "formatted_address", "geometry", "name", "place_id", "types"};

// Yields "" when the key is absent, so a missing parameter and an empty one are handled alike.
std::string first_value(const http::QueryMap& query, std::string_view key) {
    auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

nlohmann::json to_json(LatLng point) {
    return {{"lat", point.lat}, {"lng", point.lng}};
}

// The HTTP status stays 200 while the failure travels in the body, and `error_message` appears
// only when a message is given.
Answer status_only(std::string_view status, std::string_view message = {}) {
    nlohmann::json body = {{"status", status}};
    if (!message.empty()) body["error_message"] = message;
    return {200, std::move(body)};
}

nlohmann::json prediction(const Place& place) {
    std::string main_text = place.name;
    std::string secondary = place.secondary_text();
    return {{"place_id", place.place_id},
            {"description", place.description()},
            {"structured_formatting", {{"main_text", main_text}, {"secondary_text", secondary}}},
            {"types", place.types}};
}

nlohmann::json place_result(const Place& place) {
    return {{"place_id", place.place_id},
            {"name", place.name},
            {"formatted_address", place.formatted_address},
            {"geometry", {{"location", to_json(place.location)}}},
            {"address_components", place.address_components},
            {"types", place.types}};
}

// Example: 950 gives "950 m" and 1234 gives "1.2 km".
std::string distance_text(long metres) {
    if (metres < 1000) return fmt::format("{} m", metres);
    return fmt::format("{:.1f} km", metres / 1000.0);
}

// Rounds to whole minutes with a floor of 1: 20 s gives "1 min", 3725 s gives 62 min, "1 hour 2
// mins", and 7200 s gives "2 hours 0 mins".
std::string duration_text(long seconds) {
    long minutes = std::max(1L, std::lround(seconds / 60.0));
    if (minutes < 60) return fmt::format("{} min{}", minutes, minutes == 1 ? "" : "s");
    long hours = minutes / 60;
    long rest = minutes % 60;
    return fmt::format("{} hour{} {} min{}", hours, hours == 1 ? "" : "s", rest,
                       rest == 1 ? "" : "s");
}

// An empty match list still answers 200, with ZERO_RESULTS and an empty `predictions` array.
Answer autocomplete(const Gazetteer& gazetteer, const http::QueryMap& query) {
    std::string input = first_value(query, "input");
    if (input.empty()) return status_only("INVALID_REQUEST", "The input parameter is missing.");
    auto places = gazetteer.suggest(input, kMaxPredictions);
    nlohmann::json predictions = nlohmann::json::array();
    for (const Place* place : places) predictions.push_back(prediction(*place));
    return {200,
            {{"status", places.empty() ? "ZERO_RESULTS" : "OK"}, {"predictions", predictions}}};
}

Answer details(const Gazetteer& gazetteer, const http::QueryMap& query) {
    std::string place_id = first_value(query, "place_id");
    if (place_id.empty())
        return status_only("INVALID_REQUEST", "The place_id parameter is missing.");
    const Place* place = gazetteer.find_by_id(place_id);
    if (place == nullptr) return status_only("NOT_FOUND", "The place id is not in the gazetteer.");
    nlohmann::json full = place_result(*place);
    auto fields_parameter = query.find("fields");
    // Without `fields`, the whole place is returned.
    if (fields_parameter == query.end()) return {200, {{"status", "OK"}, {"result", full}}};

    nlohmann::json result = nlohmann::json::object();
    std::string_view fields = fields_parameter->second;
    // Splits the list on commas and trims spaces: "name, geometry" selects two fields, empty items
    // as in "name,,types" are skipped, and a single unknown name fails the whole request.
    while (!fields.empty()) {
        auto comma = fields.find(',');
        std::string_view field = fields.substr(0, comma);
        fields = comma == std::string_view::npos ? std::string_view() : fields.substr(comma + 1);
        while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
        while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
        if (field.empty()) continue;
        if (std::ranges::find(kDetailFields, field) == kDetailFields.end()) {
            return status_only("INVALID_REQUEST", fmt::format("Unknown field: {}", field));
        }
        // Every name that reaches this line is in `kDetailFields` and so is present in `full`; a
        // repeated name simply writes the same key again.
        result[std::string(field)] = full[std::string(field)];
    }
    return {200, {{"status", "OK"}, {"result", result}}};
}

// Only one of the three inputs is used, in the order place_id, then latlng, then address. An
// unknown place_id gives ZERO_RESULTS here rather than NOT_FOUND. An address that reads as
// "lat,lng" is treated as a reverse lookup.
Answer geocode(const Gazetteer& gazetteer, const http::QueryMap& query) {
    std::vector<const Place*> places;
    if (auto id = first_value(query, "place_id"); !id.empty()) {
        if (const Place* place = gazetteer.find_by_id(id)) places.push_back(place);
    } else if (auto latlng = first_value(query, "latlng"); !latlng.empty()) {
        auto point = parse_lat_lng(latlng);
        if (!point) return status_only("INVALID_REQUEST", "latlng must read \"lat,lng\".");
        places = gazetteer.nearby(*point, kReverseGeocodeRadiusMetres, kMaxGeocodeResults);
    } else if (auto address = first_value(query, "address"); !address.empty()) {
        if (auto point = parse_lat_lng(address)) {
            places = gazetteer.nearby(*point, kReverseGeocodeRadiusMetres, kMaxGeocodeResults);
        } else {
            places = gazetteer.geocode_text(address, kMaxGeocodeResults);
        }
    } else {
        return status_only("INVALID_REQUEST", "One of address, latlng or place_id is required.");
    }
    nlohmann::json results = nlohmann::json::array();
    for (const Place* place : places) results.push_back(place_result(*place));
    return {200, {{"status", places.empty() ? "ZERO_RESULTS" : "OK"}, {"results", results}}};
}

Answer directions(const Gazetteer& gazetteer, const http::QueryMap& query) {
    std::vector<std::string> stops;
    stops.push_back(first_value(query, "origin"));
    auto [first, last] = query.equal_range(std::string_view("waypoint"));
    for (auto it = first; it != last; ++it) stops.push_back(it->second);
    // This runs before the destination is added, so `size() - 1` counts only the waypoints: 25 are
    // allowed and 26 are refused. It is also checked before origin and destination are checked for
    // emptiness.
    if (stops.size() - 1 > kMaxWaypoints) {
        return status_only("MAX_WAYPOINTS_EXCEEDED",
                           fmt::format("At most {} waypoints are allowed.", kMaxWaypoints));
    }
    stops.push_back(first_value(query, "destination"));
    if (stops.front().empty() || stops.back().empty()) {
        return status_only("INVALID_REQUEST", "origin and destination are required.");
    }
    auto route = plan_driving_route(gazetteer, stops);
    // A routing failure passes its own status and message on unchanged.
    if (!route) return status_only(route.error().status, route.error().message);

    nlohmann::json legs = nlohmann::json::array();
    for (const auto& leg : route->legs) {
        legs.push_back(
            {{"distance",
              {{"value", leg.distance_metres}, {"text", distance_text(leg.distance_metres)}}},
             {"duration",
              {{"value", leg.duration_seconds}, {"text", duration_text(leg.duration_seconds)}}},
             {"start_location", to_json(leg.start)},
             {"end_location", to_json(leg.end)},
             {"start_address", leg.start_address},
             {"end_address", leg.end_address}});
    }
    nlohmann::json path = nlohmann::json::array();
    for (auto point : route->overview_path) path.push_back(to_json(point));
    // There is always exactly one route, carrying every leg in stop order and the whole overview
    // path.
    return {200,
            {{"status", "OK"},
             {"routes",
              nlohmann::json::array(
                  {{{"legs", legs}, {"overview_path", path}, {"summary", "Stand-in route"}}})}}};
}

}  // namespace

// Only the shape is checked: exactly 39 characters from A–Z, a–z, 0–9, '-' and '_'.
bool is_well_formed_key(std::string_view key) {
    return key.size() == 39 && std::ranges::all_of(key, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

// The order is fixed: a bad key is refused before the `status` knob is read, so a forced failure
// still needs a well-formed key.
Answer answer(Operation operation, const Gazetteer& gazetteer, const http::QueryMap& query) {
    if (!is_well_formed_key(first_value(query, "key"))) {
        return status_only("REQUEST_DENIED", "The provided API key is invalid.");
    }
    if (auto forced = query.find("status"); forced != query.end()) {
        if (std::ranges::find(kForcibleStatuses, forced->second) == kForcibleStatuses.end()) {
            // An unknown knob value is answered with HTTP 400 and a plain message instead of a
            // Google-shaped status.
            return {400, {{"message", fmt::format("Unknown stand-in status: {}", forced->second)}}};
        }
        return status_only(forced->second, "Failure requested by the test.");
    }
    switch (operation) {
        case Operation::Autocomplete:
            return autocomplete(gazetteer, query);
        case Operation::Details:
            return details(gazetteer, query);
        case Operation::Geocode:
            return geocode(gazetteer, query);
        case Operation::Directions:
            return directions(gazetteer, query);
    }
    // Reached only when `operation` holds a value outside the four enumerators.
    return {500, {{"message", "Unknown operation"}}};
}

}  // namespace lc::standins::maps
