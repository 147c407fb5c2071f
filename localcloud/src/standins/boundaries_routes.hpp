#pragma once
// GET /v1/boundaries/part-of: the administrative boundaries stand-in (see boundaries.hpp).
// `standin_status=5xx|4xx` makes one request fail with that status, for failure tests.

#include "http/http.hpp"

namespace lc::standins {

void register_boundaries_routes(http::Router& router);

}  // namespace lc::standins
