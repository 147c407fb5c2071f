#pragma once
// Cross-origin answers for the desktop window (app://localhost) and pages on loopback origins;
// every other origin gets no CORS headers, so browsers keep its pages out.

#include <string_view>

#include "http/message.hpp"

namespace lc::http {

bool is_allowed_origin(std::string_view origin);

// Adds Access-Control-Allow-Origin (and friends) to an answer of `request`.
void add_cors_headers(const Request& request, HeaderList& headers);

// The answer to a CORS preflight (OPTIONS with Access-Control-Request-Method).
Response preflight_response(const Request& request);

}  // namespace lc::http
