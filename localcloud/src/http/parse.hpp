#pragma once
// Pure parsing of what arrives on the wire: percent-encoding, query strings, form bodies,
// multipart/related bodies. Every function accepts arbitrary bytes and never throws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "http/message.hpp"

namespace lc::http {

enum class PlusMeans { Plus, Space };

// Decodes %XX escapes; a malformed escape (bad hex, truncated) is an error, not a guess.
tl::expected<std::string, std::string> percent_decode(std::string_view text,
                                                      PlusMeans plus = PlusMeans::Plus);
// Encodes everything outside the unreserved set (A-Z a-z 0-9 - _ . ~).
std::string percent_encode(std::string_view text);

// Parses "a=1&b=x%20y&a=2"; pairs that fail to decode are an error.
tl::expected<QueryMap, std::string> parse_query(std::string_view query);

// Splits a request target into raw path and query and decodes both into `request`.
tl::expected<void, std::string> split_target(std::string_view target, Request& request);

// The value of one parameter of a header such as `multipart/related; boundary=123`.
std::optional<std::string> header_parameter(std::string_view header_value,
                                            std::string_view parameter);

struct Part {
    HeaderList headers;
    std::string body;
    std::optional<std::string_view> header(std::string_view name) const;
};

// Parses a multipart body with the given boundary (CRLF line ends, as RFC 2046 asks).
tl::expected<std::vector<Part>, std::string> parse_multipart(std::string_view body,
                                                             std::string_view boundary);

// The deepest nesting of arrays and objects in JSON text; brackets inside strings do not count.
// A linear scan without recursion, so hostile text can be vetted before anything is built from it.
std::size_t json_nesting_depth(std::string_view text);

// Firestore documents nest at most 20 maps and arrays, and their REST form spends three JSON
// levels on each (value, mapValue, fields); the request around them adds a few more.
constexpr std::size_t max_json_depth = 100;

// Parses a request body: a discarded value (is_discarded()) when the text is not JSON or nests
// deeper than `max_depth`, so that no later recursive walk of the tree can exhaust the stack.
nlohmann::json parse_json_body(std::string_view text, std::size_t max_depth = max_json_depth);

// A member of a parsed request object by reference (null when absent or not an object), so
// handlers never copy request trees.
const nlohmann::json& json_member(const nlohmann::json& object, std::string_view name);

}  // namespace lc::http
