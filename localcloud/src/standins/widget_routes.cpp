#include "standins/widget_routes.hpp"

namespace lc::standins {

void register_widget_routes(http::Router& router) {
    // The embed code adds "?ts=" to defeat caches; the query is ignored.
    router.add("GET", "/latest/widget.iife.js", [](std::shared_ptr<http::Exchange> exchange) {
        exchange->respond(http::Response::text(200, std::string(widget_script_source()),
                                               "text/javascript; charset=utf-8")
                              .with_header("Cache-Control", "no-store")
                              .with_header("X-Content-Type-Options", "nosniff"));
    });
}

}  // namespace lc::standins
