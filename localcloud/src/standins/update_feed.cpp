/*
 * Serves a fixed update manifest at /__tovra/updates/latest.json. It names current_version as the
 * latest, with empty notes, no platforms and a fixed publication date.
 */
#include "standins/update_feed.hpp"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace lc::standins {

void register_update_feed(http::Router& router, std::string_view current_version) {
    // The manifest is built once at registration and captured by copy, so every request gets the
    // same body.
    const nlohmann::json manifest = {{"version", std::string(current_version)},
                                     {"notes", ""},
                                     {"pub_date", "2026-01-01T00:00:00Z"},
                                     {"platforms", nlohmann::json::object()}};
    router.add("GET", "/__tovra/updates/latest.json",
               [manifest](std::shared_ptr<http::Exchange> exchange) {
                   exchange->respond(http::Response::json(200, manifest));
               });
}

}  // namespace lc::standins
