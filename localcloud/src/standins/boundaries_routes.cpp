#include "standins/boundaries_routes.hpp"

#include <charconv>

#include "standins/boundaries.hpp"

namespace lc::standins {

namespace {

// `standin_status` between 400 and 599 fails this one request with that status.
std::optional<int> forced_status(const http::Request& request) {
    auto value = request.query_value("standin_status");
    if (!value) return std::nullopt;
    int status = 0;
    // The whole value must parse as an integer from 400 to 599. Anything else, such as "200" or
    // "5xx", is ignored, and the request is answered normally.
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), status);
    if (error != std::errc{} || end != value->data() + value->size() || status < 400 ||
        status > 599)
        return std::nullopt;
    return status;
}

void answer(const std::shared_ptr<http::Exchange>& exchange) {
    const auto& request = exchange->request();
    if (auto status = forced_status(request)) {
        exchange->respond(
            http::Response::error(*status, "The boundaries stand-in failed on request"));
        return;
    }
    // Copies the request's query into the pair vector that part_of takes.
    std::vector<std::pair<std::string, std::string>> pairs(request.query.begin(),
                                                           request.query.end());
    auto result = boundaries::part_of(pairs);
    // no-store tells clients not to reuse one lookup's answer for a later request.
    exchange->respond(
        http::Response::json(result.status, result.body).with_header("Cache-Control", "no-store"));
}

}  // namespace

void register_boundaries_routes(http::Router& router) {
    router.add("GET", "/v1/boundaries/part-of", answer);
}

}  // namespace lc::standins
