#include "http/cors.hpp"

#include <algorithm>

namespace lc::http {

namespace {

bool is_port(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool has_header(const HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return equals_ignoring_case(header.first, name); });
}

constexpr std::string_view exposed_headers =
    "X-Goog-Upload-URL, X-Goog-Upload-Status, X-Goog-Upload-Size-Received, "
    "X-Goog-Upload-Chunk-Granularity, X-HTTP-Session-Id, Content-Disposition, Content-Type, "
    "Content-Length";

}  // namespace

bool is_allowed_origin(std::string_view origin) {
    if (origin == "app://localhost") return true;
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (origin.substr(0, host.size()) != host) continue;
        std::string_view rest = origin.substr(host.size());
        if (rest.empty()) return true;
        if (rest.front() == ':' && is_port(rest.substr(1))) return true;
    }
    return false;
}

void add_cors_headers(const Request& request, HeaderList& headers) {
    auto origin = request.header("Origin");
    if (!origin || !is_allowed_origin(*origin)) return;
    if (has_header(headers, "Access-Control-Allow-Origin")) return;
    headers.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
    // The Firestore channel from the desktop window is sent with credentials; without this the
    // browser control refuses the answer and the SDK goes offline.
    headers.emplace_back("Access-Control-Allow-Credentials", "true");
    headers.emplace_back("Access-Control-Expose-Headers", std::string(exposed_headers));
    headers.emplace_back("Vary", "Origin");
}

Response preflight_response(const Request& request) {
    Response response = Response::empty(204);
    auto origin = request.header("Origin");
    if (!origin || !is_allowed_origin(*origin)) return response;
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
    response.headers.emplace_back("Access-Control-Allow-Credentials", "true");
    response.headers.emplace_back("Access-Control-Allow-Methods",
                                  "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    auto requested = request.header("Access-Control-Request-Headers");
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
