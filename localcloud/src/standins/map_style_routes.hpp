#pragma once
// HTTP face of the offline map style (map_style.hpp). Register once, before serving.
//
// GET /styles/liberty                         the style JSON, addresses built from the Host header
// GET /styles/liberty/data/{source}.geojson   countries, boundaries, us-counties, places
// GET /fonts/{fontstack}/{start}-{end}.pbf    SDF glyphs (any stack gets the one font)
// Test knobs, per request: ?standin_status=500 fails that request (style, data or glyphs);
// ?standin_data_status=500 on the style makes its data and glyph addresses fail.

#include "http/http.hpp"

namespace lc::standins {

void register_map_style_routes(http::Router& router);

}  // namespace lc::standins
