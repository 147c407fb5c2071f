/*
 * Serves GET /resource/<dataset>.json from the compiled-in TLC registry fixture. answer cuts the
 * dataset id out of the path and passes the query pairs to Registry::query. It returns that call's
 * status and JSON body with caching turned off. A path that lacks the .json suffix gets a
 * Socrata-style 404 body.
 */
#include "standins/open_data_routes.hpp"

#include "standins/tlc_registry.hpp"

namespace lc::standins {

namespace {

constexpr std::string_view prefix = "/resource/";
constexpr std::string_view suffix = ".json";

void answer(const std::shared_ptr<http::Exchange>& exchange) {
    const auto& request = exchange->request();
    std::string_view path = request.path;
    // A path no longer than prefix plus suffix, such as "/resource/.json", would leave an empty
    // id, so it is refused here.
    if (path.size() <= prefix.size() + suffix.size() ||
        path.substr(path.size() - suffix.size()) != suffix) {
        exchange->respond(http::Response::json(
            404, {{"code", "not_found"}, {"error", true}, {"message", "Not found"}}));
        return;
    }
    // "/resource/xjfq-wh2d.json" yields "xjfq-wh2d": the text between the fixed prefix length and
    // the suffix.
    const std::string dataset(
        path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    std::vector<std::pair<std::string, std::string>> pairs(request.query.begin(),
                                                           request.query.end());
    auto result = tlc::Registry::fixture().query(dataset, pairs);
    exchange->respond(
        http::Response::json(result.status, result.body).with_header("Cache-Control", "no-store"));
}

}  // namespace

void register_open_data_routes(http::Router& router) {
    router.add("GET", std::string(prefix) + "*", answer);
}

}  // namespace lc::standins
