#include "standins/maps_routes.hpp"

#include <fmt/format.h>

#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <chrono>
#include <memory>
#include <string>

#include "standins/maps_answers.hpp"
#include "standins/maps_web_assets.hpp"

namespace lc::standins {
namespace {

using maps::Operation;

constexpr long kMaxDelayMilliseconds = 20000;

std::string first_value(const http::QueryMap& query, std::string_view key) {
    auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

long milliseconds_parameter(const http::QueryMap& query, std::string_view key) {
    std::string text = first_value(query, key);
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0)
        return 0;
    return std::min(value, kMaxDelayMilliseconds);
}

// A callback must name a global function (dotted path allowed); anything else is ignored so
// that the parameter can never inject code into the script.
bool is_callback_name(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    bool at_start = true;
    for (char c : name) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
        bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (at_start) return false;
            at_start = true;
        } else if (letter || (digit && !at_start)) {
            at_start = false;
        } else {
            return false;
        }
    }
    return !at_start;
}

nlohmann::json script_config(const http::QueryMap& query) {
    nlohmann::json libraries = nlohmann::json::array();
    std::string_view list = query.contains("libraries") ? query.find("libraries")->second : "";
    while (!list.empty()) {
        auto comma = list.find(',');
        if (auto name = list.substr(0, comma); !name.empty())
            libraries.push_back(std::string(name));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    std::string callback = first_value(query, "callback");
    return {{"key", first_value(query, "key")},
            {"keyValid", maps::is_well_formed_key(first_value(query, "key"))},
            {"libraries", libraries},
            {"version", first_value(query, "v")},
            {"callback", is_callback_name(callback) ? callback : ""},
            {"scenario", first_value(query, "standin_script")},
            {"forcedStatus", first_value(query, "standin_status")},
            {"forcedOperation", first_value(query, "standin_only")},
            {"delayMs", milliseconds_parameter(query, "standin_delay_ms")},
            {"slowFirstMs", milliseconds_parameter(query, "standin_slow_first_ms")}};
}

void serve_script(const std::shared_ptr<http::Exchange>& exchange) {
    const auto& query = exchange->request().query;
    if (first_value(query, "standin_script") == "404") {
        exchange->respond(http::Response::text(404, "Not Found\n", "text/plain; charset=utf-8"));
        return;
    }
    std::string body(maps_script_source());
    // ensure_ascii keeps the config a plain ASCII literal whatever the query held.
    body += "(" + script_config(query).dump(-1, ' ', /*ensure_ascii=*/true) + ");\n";
    exchange->respond(http::Response::text(200, std::move(body), "text/javascript; charset=utf-8")
                          .with_header("Cache-Control", "no-store"));
}

void serve_json(http::Router& router, const std::shared_ptr<const maps::Gazetteer>& gazetteer,
                Operation operation, const std::shared_ptr<http::Exchange>& exchange) {
    const auto& query = exchange->request().query;
    auto answer = maps::answer(operation, *gazetteer, query);
    auto response = http::Response::json(answer.http_status, answer.body)
                        .with_header("Cache-Control", "no-store");
    long delay = milliseconds_parameter(query, "delay_ms");
    if (delay == 0) {
        exchange->respond(std::move(response));
        return;
    }
    auto timer = std::make_shared<boost::asio::steady_timer>(router.executor(),
                                                             std::chrono::milliseconds(delay));
    timer->async_wait([timer, exchange,
                       response = std::move(response)](const boost::system::error_code&) mutable {
        if (!exchange->answered()) exchange->respond(std::move(response));
    });
}

}  // namespace

void register_maps_routes(http::Router& router) {
    auto parsed = maps::Gazetteer::parse(maps_gazetteer_source());
    router.add("GET", "/maps/api/js", serve_script);
    if (!parsed) {
        std::string message =
            fmt::format("The Maps stand-in's gazetteer is broken: {}", parsed.error());
        router.add("GET", "/maps/stand-in/*", [message](std::shared_ptr<http::Exchange> exchange) {
            exchange->respond(http::Response::error(500, message));
        });
        return;
    }
    auto gazetteer = std::make_shared<const maps::Gazetteer>(std::move(*parsed));
    struct Entry {
        const char* path;
        Operation operation;
    };
    for (auto [path, operation] : {Entry{"/maps/stand-in/autocomplete", Operation::Autocomplete},
                                   Entry{"/maps/stand-in/details", Operation::Details},
                                   Entry{"/maps/stand-in/geocode", Operation::Geocode},
                                   Entry{"/maps/stand-in/directions", Operation::Directions}}) {
        router.add("GET", path,
                   [&router, gazetteer, operation](std::shared_ptr<http::Exchange> exchange) {
                       serve_json(router, gazetteer, operation, exchange);
                   });
    }
}

}  // namespace lc::standins
