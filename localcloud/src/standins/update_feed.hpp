#pragma once
// The update site of the local profile. The desktop host asks it for "latest.json" at start; it
// always describes the running release, so a local build is never offered an update. Tests
// that exercise the update channel serve their own signed feed instead.

#include <string_view>

#include "http/http.hpp"

namespace lc::standins {

// GET /__tovra/updates/latest.json
void register_update_feed(http::Router& router, std::string_view current_version);

}  // namespace lc::standins
