#include "http/cors.hpp"

#include <algorithm>

namespace lc::http {

namespace {

bool has_header(const HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return equals_ignoring_case(header.first, name); });
}

constexpr std::string_view exposed_headers =
    "X-Goog-Upload-URL, X-Goog-Upload-Status, X-Goog-Upload-Size-Received, "
    "X-Goog-Upload-Chunk-Granularity, X-HTTP-Session-Id, Content-Disposition, Content-Type, "
    "Content-Length";

constexpr std::string_view loopback_names[] = {"127.0.0.1", "localhost", "[::1]"};

}  // namespace

void Origins::add_development_origin(std::string origin) {
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    development_.push_back(std::move(origin));
}

bool Origins::admits(std::string_view origin) const {
    if (origin == "app://localhost") return true;
    if (std::find(development_.begin(), development_.end(), origin) != development_.end())
        return true;
    if (port_ == 0 || !origin.starts_with("http://")) return false;
    return is_own_host(origin.substr(7));
}

bool Origins::is_own_host(std::string_view host) const {
    if (port_ == 0) return false;
    const std::string port = ":" + std::to_string(port_);
    // With port 8080 the suffix is ":8080", so "[::1]:8080" passes and leaves "[::1]" to compare
    // case-insensitively against the loopback names.
    if (!host.ends_with(port)) return false;
    host.remove_suffix(port.size());
    return std::any_of(std::begin(loopback_names), std::end(loopback_names),
                       [&](std::string_view name) { return equals_ignoring_case(host, name); });
}

void add_cors_headers(const Origins& origins, const Request& request, HeaderList& headers) {
    auto origin = request.header("Origin");
    if (!origin || !origins.admits(*origin)) return;
    // If a handler already set Allow-Origin under any spelling, its value is kept and none of the
    // other headers are added either.
    if (has_header(headers, "Access-Control-Allow-Origin")) return;
    headers.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
    // The Firestore channel from the desktop window is sent with credentials; without this the
    // browser control refuses the answer and the SDK goes offline.
    headers.emplace_back("Access-Control-Allow-Credentials", "true");
    headers.emplace_back("Access-Control-Expose-Headers", std::string(exposed_headers));
    headers.emplace_back("Vary", "Origin");
}

Response preflight_response(const Origins& origins, const Request& request) {
    Response response = Response::empty(204);
    auto origin = request.header("Origin");
    // An origin that is not admitted still gets the 204, but without CORS headers the browser will
    // not send the real request.
    if (!origin || !origins.admits(*origin)) return response;
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
    response.headers.emplace_back("Access-Control-Allow-Credentials", "true");
    response.headers.emplace_back("Access-Control-Allow-Methods",
                                  "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    auto requested = request.header("Access-Control-Request-Headers");
    // The requested headers are echoed back as given; without that header only Authorization and
    // Content-Type are allowed.
    response.headers.emplace_back("Access-Control-Allow-Headers",
                                  requested ? std::string(*requested)
                                            : std::string("Authorization, Content-Type"));
    if (request.header("Access-Control-Request-Private-Network")) {
        response.headers.emplace_back("Access-Control-Allow-Private-Network", "true");
    }
    response.headers.emplace_back("Access-Control-Max-Age", "600");
    response.headers.emplace_back("Vary", "Origin");
    return response;
}

}  // namespace lc::http
