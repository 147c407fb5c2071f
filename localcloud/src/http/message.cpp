/*
 * Implements header lookup and the Response builders. Lookup is a linear, case-insensitive scan
 * that returns the first match as a view into the header list. That view is valid only while the
 * list is unchanged. json, error and text all end in one Content-Type header, while empty sets no
 * header and no body.
 */
#include "http/message.hpp"

#include <algorithm>
#include <cctype>

namespace lc::http {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

namespace {
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equals_ignoring_case(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::string_view> Request::header(std::string_view name) const {
    return find_header(headers, name);
}

std::optional<std::string_view> Request::query_value(std::string_view key) const {
    // std::less<> lets the string_view key be looked up without building a std::string.
    auto it = query.find(key);
    if (it == query.end()) return std::nullopt;
    return std::string_view(it->second);
}

Response Response::json(int status, const nlohmann::json& value) {
    // Output is compact and keeps non-ASCII text as UTF-8; invalid UTF-8 is replaced with U+FFFD
    // instead of throwing.
    return text(status, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                "application/json; charset=utf-8");
}

Response Response::error(int status, std::string_view message) {
    return json(status, nlohmann::json{{"message", std::string(message)}});
}

Response Response::text(int status, std::string body, std::string_view content_type) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", std::string(content_type));
    return response;
}

Response Response::empty(int status) {
    Response response;
    response.status = status;
    return response;
}

Response& Response::with_header(std::string name, std::string value) & {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

// The rvalue overload lets a temporary be chained and moved on, as in
// Response::empty(204).with_header(name, value).
Response&& Response::with_header(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
}

std::optional<std::string_view> Response::header(std::string_view name) const {
    return find_header(headers, name);
}

}  // namespace lc::http
