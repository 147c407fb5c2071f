// Feeds arbitrary bytes to the request parsers. Oracles: nothing crashes, JSON bodies nest no
// deeper than the limit, decoding never grows
// the text, percent-encoding round-trips, and every multipart part the parser returns is a
// slice of the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/parse.hpp"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto decoded = lc::http::percent_decode(input)) require(decoded->size() <= input.size());
    require(lc::http::percent_decode(lc::http::percent_encode(input)).value_or("") == input);
    (void)lc::http::parse_query(input);
    // Request bodies: deep nesting is refused before parsing, never followed down the stack.
    if (const auto body = lc::http::parse_json_body(input); !body.is_discarded()) {
        require(lc::http::json_nesting_depth(input) <= lc::http::max_json_depth);
    }

    lc::http::Request request;
    if (lc::http::split_target(input, request)) {
        require(!request.raw_path.empty() && request.raw_path.front() == '/');
        require(request.path.size() <= request.raw_path.size());
    }

    // First line: the boundary; the rest: the body.
    auto newline = input.find('\n');
    if (newline != std::string_view::npos) {
        auto boundary = input.substr(0, newline);
        auto body = input.substr(newline + 1);
        (void)lc::http::header_parameter(boundary, "boundary");
        if (auto parts = lc::http::parse_multipart(body, boundary)) {
            for (const auto& part : *parts) {
                require(part.body.empty() || body.find(part.body) != std::string_view::npos);
            }
        }
    }
    return 0;
}
