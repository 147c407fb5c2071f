#pragma once
// The offline stand-in for the OpenFreeMap "liberty" vector style: a version-8 style over small
// GeoJSON sources built once from npm geography packages (localcloud/tools/map-style/), with
// land, water, boundary and label layers, one empty fill-extrusion layer (so code that hides
// 3-D buildings has something to hide), and SDF glyphs for the font stack "Noto Sans Regular".
// Pure: the HTTP face is map_style_routes.hpp.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lc::standins::map {

// The style with absolute addresses under `base` ("http://127.0.0.1:5001"). When
// `data_status` is set, every data and glyph address asks for that failure status.
nlohmann::json liberty_style(std::string_view base, std::optional<int> data_status);

// A GeoJSON source's bytes by name ("countries", "boundaries", "us-counties", "places").
std::optional<std::string_view> geojson_source(std::string_view name);
// The glyph range "0-255" / "256-511" as protobuf; an empty protobuf for other ranges of the
// 256-glyph grid (a valid answer with no glyphs); nullopt for a malformed range.
std::optional<std::string_view> glyph_range(std::string_view range);

// The "scheme://host[:port]" a request's Host header names, or nullopt when it is not a plain
// host name or address with an optional port.
std::optional<std::string> base_from_host(std::string_view host);

}  // namespace lc::standins::map
