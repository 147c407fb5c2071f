#include "standins/qr_routes.hpp"

#include "standins/qr_image.hpp"

namespace lc::standins {

namespace {

void answer(const std::shared_ptr<http::Exchange>& exchange) {
    const auto& request = exchange->request();
    // An absent key reads as empty, so qr_request reports a missing data, while a missing size or
    // margin keeps its default.
    auto read = [&](std::string_view key) { return request.query_value(key).value_or(""); };
    auto parsed = qr_request(read("data"), read("size"), read("margin"));
    auto png = parsed ? qr_png(*parsed) : tl::unexpected(parsed.error());
    if (!png) {
        exchange->respond(http::Response::error(400, png.error()));
        return;
    }
    exchange->respond(http::Response::text(200, std::move(*png), "image/png")
                          .with_header("Cache-Control", "public, max-age=3600")
                          .with_header("X-Content-Type-Options", "nosniff"));
}

}  // namespace

void register_qr_routes(http::Router& router) {
    // The service is addressed with and without the trailing slash.
    router.add("GET", "/v1/create-qr-code/", answer);
    router.add("GET", "/v1/create-qr-code", answer);
}

}  // namespace lc::standins
