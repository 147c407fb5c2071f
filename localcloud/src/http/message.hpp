#pragma once
// Plain request and response values shared by the server, the routers and every handler.
// Free of sockets so that parsers and handlers can be tested and fuzzed in-process.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace lc::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Query parameters after percent-decoding ('+' reads as a space); every value of a repeated key
// is kept in arrival order.
using QueryMap = std::multimap<std::string, std::string, std::less<>>;

bool equals_ignoring_case(std::string_view a, std::string_view b);

struct Request {
    std::string method;    // upper case, e.g. "GET"
    std::string target;    // as received: raw path plus "?query"
    std::string path;      // percent-decoded path without the query
    std::string raw_path;  // path as received, still percent-encoded (Storage needs %2F intact)
    QueryMap query;
    HeaderList headers;
    std::string body;

    // Case-insensitive; the first header of that name, or nullopt.
    std::optional<std::string_view> header(std::string_view name) const;
    // The first value of a query key, or nullopt.
    std::optional<std::string_view> query_value(std::string_view key) const;
};

struct Response {
    int status = 200;
    HeaderList headers;
    std::string body;
    // The status line's text, when not the standard one for the status. Only printable ASCII
    // is sent; anything else leaves the standard text.
    std::string reason;

    static Response json(int status, const nlohmann::json& value);
    // JSON {"message": message}: the error form every local-cloud client reads.
    static Response error(int status, std::string_view message);
    static Response text(int status, std::string body, std::string_view content_type);
    static Response empty(int status);

    Response& with_header(std::string name, std::string value) &;
    Response&& with_header(std::string name, std::string value) &&;
    std::optional<std::string_view> header(std::string_view name) const;
};

}  // namespace lc::http
