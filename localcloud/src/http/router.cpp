/*
 * Keeps a list of routes, each a method (or "*" for any), a path pattern and a body limit, and
 * picks for a request the route whose pattern matches most specifically. The server asks max_body
 * while reading a request's header and calls dispatch once the body is in. Dispatch runs the
 * matched handler, a fallback or a 404, and turns a std::exception into a 500 unless the handler
 * has already answered.
 */
#include "http/http.hpp"

#include <exception>

#include <fmt/format.h>

namespace lc::http {

void Router::add(std::string method, std::string pattern, Handler handler, std::uint64_t max_body) {
    routes_.push_back(Route{std::move(method), std::move(pattern), std::move(handler), max_body});
}

std::uint64_t Router::max_body(std::string_view method, std::string_view path) const {
    const Route* route = match(method, path);
    return route != nullptr ? route->max_body : body_limit::json;
}

// A pattern ending in '*' matches any path that starts with the text before it; the longest
// matching text wins, and on a tie the route added first stays. Example: for path "/a", "/a*"
// scores 2 and "/a" scores 3, so the exact route wins.
const Router::Route* Router::match(std::string_view method, std::string_view path) const {
    const Route* best = nullptr;
    std::size_t best_length = 0;
    for (const auto& route : routes_) {
        if (route.method != "*" && route.method != method) continue;
        std::string_view pattern = route.pattern;
        bool matches;
        std::size_t length;
        if (!pattern.empty() && pattern.back() == '*') {
            pattern.remove_suffix(1);
            matches = path.substr(0, pattern.size()) == pattern;
            length = pattern.size();
        } else {
            matches = path == pattern;
            length = pattern.size() + 1;  // an exact match beats a prefix of the same text
        }
        if (matches && (best == nullptr || length > best_length)) {
            best = &route;
            best_length = length;
        }
    }
    return best;
}

void Router::dispatch(const std::shared_ptr<Exchange>& exchange) const {
    const Request& request = exchange->request();
    const Route* route = match(request.method, request.path);
    try {
        if (route != nullptr) {
            route->handler(exchange);
        } else if (fallback_) {
            fallback_(exchange);
        } else {
            exchange->respond(Response::error(404, fmt::format("No such endpoint: {} {}",
                                                               request.method, request.path)));
        }
    } catch (const std::exception& failure) {
        if (!exchange->answered()) {
            exchange->respond(Response::error(500, fmt::format("Internal error: {}", failure.what())));
        }
    }
}

}  // namespace lc::http
