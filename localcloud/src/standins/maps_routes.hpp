#pragma once
// HTTP face of the Maps stand-in: the browser script at Google's path and the JSON helper
// routes that script calls. Register once, on the server thread, before serving.

#include "http/http.hpp"

namespace lc::standins {

// GET /maps/api/js                  the script (key, libraries, v, callback, loading=async)
// GET /maps/stand-in/autocomplete   suggestions
// GET /maps/stand-in/details        place details
// GET /maps/stand-in/geocode        forward and reverse geocoding
// GET /maps/stand-in/directions     driving directions
// Test knobs travel only as query parameters of a single request (see maps_answers.hpp and
// localcloud/web/maps/README.md), so nothing a test asks for can outlive that request.
void register_maps_routes(http::Router& router);

}  // namespace lc::standins
