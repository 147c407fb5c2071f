/*
 * Builds the offline map style and serves its assets. `liberty_style` emits a version-8 style JSON
 * whose source and glyph addresses all sit under `base`, and can optionally carry a failure status
 * to the client. `geojson_source` and `glyph_range` return the bytes those addresses name.
 * `base_from_host` turns a Host header into the `base` that the style's addresses start with.
 */
#include "standins/map_style.hpp"

#include <fmt/format.h>

#include <charconv>

#include "standins/map_files.hpp"

namespace lc::standins::map {

namespace {

using nlohmann::json;

// Appends a fresh query string, so it assumes `address` has none: "…/places.geojson" with 500
// becomes "…/places.geojson?standin_status=500".
std::string with_status(std::string address, std::optional<int> status) {
    if (status) address += fmt::format("?standin_status={}", *status);
    return address;
}

// A style filter expression `["==", ["get", "kind"], kind]`, true for features whose `kind`
// property equals `kind`.
json kind_is(std::string_view kind) {
    return json::array({"==", json::array({"get", "kind"}), kind});
}

// One line layer over the `boundaries` source, limited to features of one `kind` and hidden below
// `minzoom`; all three boundary layers share this shape.
json boundary(std::string_view id, std::string_view kind, std::string_view colour, double width,
              int minzoom, bool dashed) {
    json layer = {{"id", id},
                  {"type", "line"},
                  {"source", "boundaries"},
                  {"minzoom", minzoom},
                  {"filter", kind_is(kind)},
                  {"layout", {{"line-join", "round"}, {"line-cap", "round"}}},
                  {"paint", {{"line-color", colour}, {"line-width", width}}}};
    // Dashes of 3 followed by gaps of 2, measured in line widths; only the state boundary uses
    // this.
    if (dashed) layer["paint"]["line-dasharray"] = json::array({3, 2});
    return layer;
}

}  // namespace

// Layers are painted in array order, so the background comes first and the labels last, on top.
// The centre is longitude then latitude. The city filter shows places of rank ≤1 below zoom 6, ≤2
// from zoom 6, and ≤3 from zoom 8. City text grows linearly from 11 at zoom 3 to 15 at zoom 10.
json liberty_style(std::string_view base, std::optional<int> data_status) {
    // Every source points at `{base}/styles/liberty/data/{name}.geojson`, which is the same name
    // `geojson_source` accepts.
    auto source = [&](std::string_view name) {
        return json{
            {"type", "geojson"},
            {"data", with_status(fmt::format("{}/styles/liberty/data/{}.geojson", base, name),
                                 data_status)}};
    };
    // The one font stack that every symbol layer asks for; the glyph route serves the same glyphs
    // whatever stack is named.
    const json font = json::array({"Noto Sans Regular"});
    return {
        {"version", 8},
        {"name", "Liberty (offline stand-in)"},
        {"center", {-98.5795, 39.8283}},
        {"zoom", 3.5},
        {"glyphs",
         with_status(fmt::format("{}/fonts/{{fontstack}}/{{range}}.pbf", base), data_status)},
        {"sources",
         {{"countries", source("countries")},
          {"boundaries", source("boundaries")},
          {"us-counties", source("us-counties")},
          {"places", source("places")}}},
        {"layers",
         json::array({
             {{"id", "background"},
              {"type", "background"},
              {"paint", {{"background-color", "#9ebdff"}}}},
             {{"id", "land"},
              {"type", "fill"},
              {"source", "countries"},
              {"paint", {{"fill-color", "#f8f4f0"}, {"fill-antialias", true}}}},
             {{"id", "county-area"},
              {"type", "fill"},
              {"source", "us-counties"},
              {"minzoom", 6},
              {"paint", {{"fill-color", "#f2efe9"}, {"fill-opacity", 0.6}}}},
             boundary("boundary-county", "county", "#cfc8d8", 0.7, 6, false),
             boundary("boundary-state", "state", "#b0a6bd", 1.1, 3, true),
             boundary("boundary-country", "country", "#8e7f9c", 1.4, 0, false),
             // Nothing matches: 3-D buildings exist in the real style and are switched off by type.
             {{"id", "building-3d"},
              {"type", "fill-extrusion"},
              {"source", "countries"},
              {"filter", kind_is("building")},
              {"paint", {{"fill-extrusion-color", "#e0dcd6"}, {"fill-extrusion-height", 0}}}},
             {{"id", "label-county"},
              {"type", "symbol"},
              {"source", "us-counties"},
              {"minzoom", 8},
              {"layout",
               {{"text-field", json::array({"get", "name"})},
                {"text-font", font},
                {"text-size", 11}}},
              {"paint",
               {{"text-color", "#8a8494"},
                {"text-halo-color", "#ffffff"},
                {"text-halo-width", 1}}}},
             {{"id", "label-country"},
              {"type", "symbol"},
              {"source", "countries"},
              {"minzoom", 2},
              {"maxzoom", 7},
              {"layout",
               {{"text-field", json::array({"get", "name"})},
                {"text-font", font},
                {"text-size", 12}}},
              {"paint",
               {{"text-color", "#5f5a6b"},
                {"text-halo-color", "#ffffff"},
                {"text-halo-width", 1.2}}}},
             {{"id", "label-city"},
              {"type", "symbol"},
              {"source", "places"},
              {"filter",
               json::array({"<=", json::array({"get", "rank"}),
                            json::array({"step", json::array({"zoom"}), 1, 6, 2, 8, 3})})},
              {"layout",
               {{"text-field", json::array({"get", "name"})},
                {"text-font", font},
                {"text-size", json::array({"interpolate", json::array({"linear"}),
                                           json::array({"zoom"}), 3, 11, 10, 15})}}},
              {"paint",
               {{"text-color", "#333333"},
                {"text-halo-color", "#ffffff"},
                {"text-halo-width", 1.5}}}},
         })},
    };
}

// Unknown names yield nullopt, which the data route turns into a 404.
std::optional<std::string_view> geojson_source(std::string_view name) {
    if (name == "countries") return map_countries_source();
    if (name == "boundaries") return map_boundaries_source();
    if (name == "us-counties") return map_counties_source();
    if (name == "places") return map_places_source();
    return std::nullopt;
}

// A valid range is "N-M", where N is a multiple of 256, M = N + 255 and M ≤ 65535. "0-256" is
// refused for its width, "1-256" for its start and "65536-65791" for its end.
std::optional<std::string_view> glyph_range(std::string_view range) {
    auto dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    unsigned first = 0, last = 0;
    // Both halves must be complete unsigned numbers: an empty side such as "-255", a sign or
    // trailing text such as "12a" fails the parse.
    auto parse = [](std::string_view text, unsigned& value) {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc{} && end == text.data() + text.size();
    };
    if (!parse(range.substr(0, dash), first) || !parse(range.substr(dash + 1), last) ||
        first % 256 != 0 || last != first + 255 || last > 65535)
        return std::nullopt;
    if (first == 0) return map_glyphs_0_255_source();
    if (first == 256) return map_glyphs_256_511_source();
    // An empty view rather than nullopt, so "512-767" is a valid answer that holds no glyphs.
    return std::string_view();
}

std::optional<std::string> base_from_host(std::string_view host) {
    if (host.empty() || host.size() > 255) return std::nullopt;
    for (char c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
                             c == '[' || c == ']';
        if (!allowed) return std::nullopt;
    }
    return fmt::format("http://{}", host);
}

}  // namespace lc::standins::map
