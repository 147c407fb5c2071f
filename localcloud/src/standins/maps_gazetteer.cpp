#include "standins/maps_gazetteer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace lc::standins::maps {
namespace {

constexpr double kEarthRadiusMetres = 6371008.8;
constexpr double kRoadFactor = 1.3;
constexpr double kDrivingSpeedMetresPerSecond = 11.0;
constexpr double kPathSpacingMetres = 500.0;
constexpr double kStopSnapMetres = 2000.0;

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::string string_member(const nlohmann::json& entry, const char* key) {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

std::vector<std::string> string_list(const nlohmann::json& entry, const char* key) {
    std::vector<std::string> values;
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_array()) return values;
    for (const auto& value : *found) {
        if (value.is_string()) values.push_back(value.get<std::string>());
    }
    return values;
}

bool in_hawaii(LatLng point) {
    return point.lat > 18.5 && point.lat < 22.5 && point.lng > -160.5 && point.lng < -154.5;
}

struct ResolvedStop {
    LatLng point;
    std::string address;
};

}  // namespace

std::string Place::secondary_text() const {
    std::string prefix = name + ", ";
    if (formatted_address.starts_with(prefix)) return formatted_address.substr(prefix.size());
    if (formatted_address == name) return {};
    return formatted_address;
}

std::string Place::description() const {
    std::string rest = secondary_text();
    return rest.empty() ? name : name + ", " + rest;
}

std::string fold_for_search(std::string_view text) {
    // Folding for U+00C0..U+00FF, indexed by the second UTF-8 byte after 0xC3 minus 0x80.
    static constexpr std::string_view kLatin1 =
        "aaaaaaaceeeeiiiidnooooo*ouuuuyts"   // À..ß
        "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // à..ÿ
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xC3 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0xBF) {
                folded.push_back(kLatin1[next - 0x80]);
                ++i;
                continue;
            }
        }
        folded.push_back(byte < 0x80 ? static_cast<char>(std::tolower(byte)) : text[i]);
    }
    return folded;
}

double haversine_metres(LatLng a, LatLng b) {
    auto radians = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
    double dlat = radians(b.lat - a.lat);
    double dlng = radians(b.lng - a.lng);
    double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
               std::cos(radians(a.lat)) * std::cos(radians(b.lat)) * std::sin(dlng / 2) *
                   std::sin(dlng / 2);
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

std::optional<LatLng> parse_lat_lng(std::string_view text) {
    text = trim(text);
    auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view part) -> std::optional<double> {
        part = trim(part);
        if (!part.empty() && part.front() == '+') part.remove_prefix(1);
        double value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc{} || end != part.data() + part.size()) {
            return std::nullopt;
        }
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    };
    auto lat = number(text.substr(0, comma));
    auto lng = number(text.substr(comma + 1));
    if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180) return std::nullopt;
    return LatLng{*lat, *lng};
}

tl::expected<Gazetteer, std::string> Gazetteer::parse(std::string_view json_text) {
    auto document = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object() || !document.contains("places") ||
        !document["places"].is_array()) {
        return tl::unexpected(
            std::string("Gazetteer must be a JSON object with a \"places\" list"));
    }
    Gazetteer gazetteer;
    std::size_t index = 0;
    for (const auto& entry : document["places"]) {
        Place place;
        if (entry.is_object()) {
            place.place_id = string_member(entry, "place_id");
            place.name = string_member(entry, "name");
            place.formatted_address = string_member(entry, "formatted_address");
            place.types = string_list(entry, "types");
            place.aliases = string_list(entry, "aliases");
            if (auto components = entry.find("address_components");
                components != entry.end() && components->is_array()) {
                place.address_components = *components;
            }
        }
        const nlohmann::json* location =
            entry.is_object() && entry.contains("location") ? &entry["location"] : nullptr;
        bool has_location = location != nullptr && location->is_object() &&
                            location->value("lat", nlohmann::json()).is_number() &&
                            location->value("lng", nlohmann::json()).is_number();
        if (place.place_id.empty() || place.name.empty() || place.formatted_address.empty() ||
            !has_location) {
            return tl::unexpected(fmt::format(
                "Gazetteer entry {} needs place_id, name, formatted_address and location", index));
        }
        place.location = LatLng{(*location)["lat"].get<double>(), (*location)["lng"].get<double>()};
        gazetteer.places_.push_back(std::move(place));
        ++index;
    }
    return gazetteer;
}

const Place* Gazetteer::find_by_id(std::string_view place_id) const {
    for (const auto& place : places_) {
        if (place.place_id == place_id) return &place;
    }
    return nullptr;
}

std::vector<const Place*> Gazetteer::suggest(std::string_view input, std::size_t limit) const {
    std::string query = fold_for_search(trim(input));
    auto words = split_words(query);
    if (words.empty()) return {};
    struct Ranked {
        int rank;
        const Place* place;
    };
    std::vector<Ranked> ranked;
    for (const auto& place : places_) {
        std::string haystack = fold_for_search(place.name + " " + place.formatted_address);
        bool alias_hit = false;
        for (const auto& alias : place.aliases) {
            std::string folded = fold_for_search(alias);
            haystack += " " + folded;
            alias_hit = alias_hit || folded == query;
        }
        bool all_words = std::ranges::all_of(words, [&](const std::string& word) {
            return haystack.find(word) != std::string::npos;
        });
        if (!all_words) continue;
        int rank = alias_hit ? 0 : fold_for_search(place.name).starts_with(query) ? 1 : 2;
        ranked.push_back({rank, &place});
    }
    std::ranges::stable_sort(ranked, {}, &Ranked::rank);
    std::vector<const Place*> result;
    for (const auto& entry : ranked) {
        if (result.size() == limit) break;
        result.push_back(entry.place);
    }
    return result;
}

std::vector<const Place*> Gazetteer::geocode_text(std::string_view text, std::size_t limit) const {
    std::string query = fold_for_search(trim(text));
    if (query.empty()) return {};
    std::vector<const Place*> exact;
    std::vector<const Place*> partial;
    for (const auto& place : places_) {
        std::array<std::string, 3> fields = {fold_for_search(place.name),
                                             fold_for_search(place.formatted_address),
                                             fold_for_search(place.description())};
        bool is_exact = std::ranges::find(fields, query) != fields.end() ||
                        std::ranges::any_of(place.aliases, [&](const std::string& alias) {
                            return fold_for_search(alias) == query;
                        });
        if (is_exact) {
            exact.push_back(&place);
        } else if (std::ranges::any_of(fields, [&](const std::string& field) {
                       return field.find(query) != std::string::npos;
                   })) {
            partial.push_back(&place);
        }
    }
    exact.insert(exact.end(), partial.begin(), partial.end());
    if (exact.size() > limit) exact.resize(limit);
    return exact;
}

std::vector<const Place*> Gazetteer::nearby(LatLng point, double radius_metres,
                                            std::size_t limit) const {
    std::vector<std::pair<double, const Place*>> found;
    for (const auto& place : places_) {
        double distance = haversine_metres(point, place.location);
        if (distance <= radius_metres) found.emplace_back(distance, &place);
    }
    std::ranges::stable_sort(found, {}, &std::pair<double, const Place*>::first);
    std::vector<const Place*> result;
    for (const auto& [distance, place] : found) {
        if (result.size() == limit) break;
        result.push_back(place);
    }
    return result;
}

tl::expected<DrivingRoute, RouteRefusal> plan_driving_route(const Gazetteer& gazetteer,
                                                            const std::vector<std::string>& stops) {
    if (stops.size() < 2) {
        return tl::unexpected(
            RouteRefusal{"INVALID_REQUEST", "An origin and a destination are required."});
    }
    std::vector<ResolvedStop> resolved;
    for (const auto& stop : stops) {
        std::string_view text = trim(stop);
        if (auto point = parse_lat_lng(text)) {
            auto near = gazetteer.nearby(*point, kStopSnapMetres, 1);
            resolved.push_back({*point, near.empty()
                                            ? fmt::format("{:.6f},{:.6f}", point->lat, point->lng)
                                            : near.front()->formatted_address});
            continue;
        }
        const Place* place = nullptr;
        if (text.starts_with("place_id:")) {
            place = gazetteer.find_by_id(text.substr(9));
        } else if (!text.empty()) {
            auto matches = gazetteer.geocode_text(text, 1);
            if (!matches.empty()) place = matches.front();
        }
        if (place == nullptr) {
            return tl::unexpected(RouteRefusal{
                "NOT_FOUND",
                fmt::format("At least one of the stops could not be geocoded: {}", text)});
        }
        resolved.push_back({place->location, place->formatted_address});
    }

    DrivingRoute route;
    route.overview_path.push_back(resolved.front().point);
    for (std::size_t i = 0; i + 1 < resolved.size(); ++i) {
        const auto& from = resolved[i];
        const auto& to = resolved[i + 1];
        if (in_hawaii(from.point) != in_hawaii(to.point)) {
            return tl::unexpected(
                RouteRefusal{"ZERO_RESULTS", "No drivable route between these places."});
        }
        double straight = haversine_metres(from.point, to.point);
        RouteLeg leg;
        leg.start = from.point;
        leg.end = to.point;
        leg.start_address = from.address;
        leg.end_address = to.address;
        leg.distance_metres = std::lround(straight * kRoadFactor);
        leg.duration_seconds = std::lround(leg.distance_metres / kDrivingSpeedMetresPerSecond);
        route.legs.push_back(std::move(leg));

        int segments = std::max(1, static_cast<int>(std::ceil(straight / kPathSpacingMetres)));
        for (int step = 1; step <= segments; ++step) {
            double t = static_cast<double>(step) / segments;
            route.overview_path.push_back({from.point.lat + (to.point.lat - from.point.lat) * t,
                                           from.point.lng + (to.point.lng - from.point.lng) * t});
        }
    }
    return route;
}

}  // namespace lc::standins::maps
