/*
 * Serves the map style over HTTP through three GET handlers: the style itself, its GeoJSON sources
 * and its glyph ranges. Every handler first honours a per-request `standin_status` knob and then
 * answers with bytes from map_style. The style handler builds its addresses from the Host header
 * and can pass `standin_data_status` on into them.
 */
#include "standins/map_style_routes.hpp"

#include <fmt/format.h>

#include <charconv>

#include "standins/map_style.hpp"

namespace lc::standins {

namespace {

std::optional<int> status_knob(const http::Request& request, std::string_view key) {
    auto value = request.query_value(key);
    if (!value) return std::nullopt;
    int status = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), status);
    // Only a whole number from 400 to 599 counts; "200", "5x" or "1000" are treated as if the knob
    // were absent, and the request is served normally.
    if (error != std::errc{} || end != value->data() + value->size() || status < 400 ||
        status > 599)
        return std::nullopt;
    return status;
}

// A forced failure of this request, if the test asked for one.
bool failed_on_request(const std::shared_ptr<http::Exchange>& exchange) {
    // This runs before any path or Host check, so a forced failure takes precedence even over a
    // request that would otherwise get a 404 or 400.
    if (auto status = status_knob(exchange->request(), "standin_status")) {
        exchange->respond(http::Response::error(*status, "The map stand-in failed on request"));
        return true;
    }
    return false;
}

void serve_style(const std::shared_ptr<http::Exchange>& exchange) {
    if (failed_on_request(exchange)) return;
    const auto& request = exchange->request();
    auto base = map::base_from_host(request.header("Host").value_or(""));
    if (!base) {
        exchange->respond(http::Response::error(400, "The Host header must name this server"));
        return;
    }
    // The data knob is not acted on here but written into every data and glyph address, so the
    // client's later fetches are the ones that fail.
    auto style = map::liberty_style(*base, status_knob(request, "standin_data_status"));
    // `no-store` because the body depends on the Host header and the knob, not only on the path.
    exchange->respond(http::Response::json(200, style).with_header("Cache-Control", "no-store"));
}

void serve_data(const std::shared_ptr<http::Exchange>& exchange) {
    if (failed_on_request(exchange)) return;
    constexpr std::string_view prefix = "/styles/liberty/data/";
    constexpr std::string_view suffix = ".geojson";
    std::string_view path = exchange->request().path;
    std::optional<std::string_view> body;
    // The length check keeps the source name non-empty: "/styles/liberty/data/places.geojson"
    // yields "places", while "/styles/liberty/data/.geojson" gets a 404.
    if (path.size() > prefix.size() + suffix.size() && path.ends_with(suffix)) {
        body = map::geojson_source(
            path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    }
    if (!body) {
        exchange->respond(http::Response::error(404, "No such map data"));
        return;
    }
    exchange->respond(http::Response::text(200, std::string(*body), "application/geo+json")
                          .with_header("Cache-Control", "public, max-age=3600"));
}

void serve_glyphs(const std::shared_ptr<http::Exchange>& exchange) {
    if (failed_on_request(exchange)) return;
    // /fonts/{fontstack}/{range}.pbf; the stack may hold spaces and commas, never a slash.
    std::string_view path = exchange->request().path;
    // The route pattern guarantees the "/fonts/" prefix that is dropped here.
    path.remove_prefix(std::string_view("/fonts/").size());
    const auto slash = path.find('/');
    std::optional<std::string_view> body;
    if (slash != std::string_view::npos && slash > 0 &&
        path.find('/', slash + 1) == std::string_view::npos && path.ends_with(".pbf")) {
        // The 4 removes ".pbf": "Noto Sans Regular/0-255.pbf" yields "0-255"; the font stack
        // before the slash is not consulted.
        body = map::glyph_range(path.substr(slash + 1, path.size() - slash - 1 - 4));
    }
    if (!body) {
        exchange->respond(http::Response::error(404, "No such glyph range"));
        return;
    }
    exchange->respond(http::Response::text(200, std::string(*body), "application/x-protobuf")
                          .with_header("Cache-Control", "public, max-age=3600"));
}

}  // namespace

void register_map_style_routes(http::Router& router) {
    router.add("GET", "/styles/liberty", serve_style);
    router.add("GET", "/styles/liberty/data/*", serve_data);
    router.add("GET", "/fonts/*", serve_glyphs);
}

}  // namespace lc::standins
