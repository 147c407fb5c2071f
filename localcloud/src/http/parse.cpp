/*
 * Decodes raw request text: percent escapes, query strings, request targets, header parameters and
 * multipart bodies. It also checks JSON nesting before parsing. Failures come back as tl::expected
 * errors with a message, while the JSON helpers return a discarded value or a shared null instead.
 * split_target builds on percent_decode and parse_query. parse_json_body runs json_nesting_depth
 * first, so text nested too deeply never reaches nlohmann's parser.
 */
#include "http/parse.hpp"
#include "try.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace lc::http {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only spaces and tabs are trimmed; other whitespace, such as CR, stays.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

tl::expected<std::string, std::string> percent_decode(std::string_view text, PlusMeans plus) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape needs two more bytes. For "%4" (size 2) at i 0, 0 + 2 >= 2 refuses it,
            // while "%41" (size 3) passes.
            if (i + 2 >= text.size()) {
                return tl::unexpected(fmt::format("Truncated percent escape at offset {}", i));
            }
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) {
                return tl::unexpected(fmt::format("Invalid percent escape at offset {}", i));
            }
            // For "%2F": 2 * 16 + 15 = 47, which is '/'. Each three-byte escape yields one byte,
            // so the output is never longer than the input.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plus == PlusMeans::Space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high nibble comes first, in upper case: ' ' (0x20) becomes "%20". '+' is encoded
            // too, so the result decodes the same under either PlusMeans.
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

tl::expected<QueryMap, std::string> parse_query(std::string_view query) {
    QueryMap result;
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Empty pairs from "&&" or a trailing '&' are skipped.
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        auto key = percent_decode(pair.substr(0, eq), PlusMeans::Space);
        // A key without '=' gets an empty value, so "flag" reads as flag="".
        auto value = percent_decode(
            eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1),
            PlusMeans::Space);
        if (!key) return tl::unexpected("Malformed query parameter name: " + key.error());
        if (!value) {
            return tl::unexpected(fmt::format("Malformed value of query parameter \"{}\": {}",
                                              *key, value.error()));
        }
        // A multimap inserts an equal key after the ones already there, which keeps repeated
        // values in arrival order.
        result.emplace(std::move(*key), std::move(*value));
    }
    return result;
}

tl::expected<void, std::string> split_target(std::string_view target, Request& request) {
    request.target = std::string(target);
    auto question = target.find('?');
    std::string_view raw_path = target.substr(0, question);
    if (raw_path.empty() || raw_path.front() != '/') {
        return tl::unexpected(std::string("The request target must start with '/'"));
    }
    // The path uses the default PlusMeans, so '+' stays a literal plus; only the query reads it as
    // a space.
    auto path = percent_decode(raw_path);
    if (!path) return tl::unexpected("Malformed request path: " + path.error());
    request.raw_path = std::string(raw_path);
    request.path = std::move(*path);
    // Cleared so that a reused Request does not keep the previous query when this target has none.
    request.query.clear();
    if (question != std::string_view::npos) {
        auto query = TRY(parse_query(target.substr(question + 1)));
        request.query = std::move(query);
    }
    return {};
}

std::optional<std::string> header_parameter(std::string_view header_value,
                                            std::string_view parameter) {
    // The search starts at the first ';', so the media type before it is never read as a
    // parameter.
    std::size_t position = header_value.find(';');
    while (position != std::string_view::npos) {
        std::string_view rest = header_value.substr(position + 1);
        auto next = rest.find(';');
        std::string_view item = trim(rest.substr(0, next));
        auto eq = item.find('=');
        if (eq != std::string_view::npos && equals_ignoring_case(trim(item.substr(0, eq)), parameter)) {
            std::string_view value = trim(item.substr(eq + 1));
            // One pair of surrounding quotes is removed; nothing inside them is unescaped.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
        // next is relative to rest, which begins one past position, so adding both gives the next
        // ';' in header_value. For "multipart/related; a=1; b=2", position goes from 17 to 22.
        position = next == std::string_view::npos ? next : position + 1 + next;
    }
    return std::nullopt;
}

std::optional<std::string_view> Part::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equals_ignoring_case(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

tl::expected<std::vector<Part>, std::string> parse_multipart(std::string_view body,
                                                             std::string_view boundary) {
    // An empty boundary is refused, so the delimiter is never the bare "--".
    if (boundary.empty() || boundary.size() > 200) {
        return tl::unexpected(std::string("The multipart boundary is missing or too long"));
    }
    const std::string delimiter = "--" + std::string(boundary);
    // The body starts with the first delimiter (a preamble before it is allowed and skipped).
    std::size_t position = body.find(delimiter);
    if (position == std::string_view::npos) {
        return tl::unexpected(std::string("The multipart body has no boundary line"));
    }
    std::vector<Part> parts;
    const std::string separator = "\r\n" + delimiter;
    position += delimiter.size();
    while (true) {
        // A delimiter directly followed by "--" closes the body. Anything after it is ignored, and
        // a body that closes at once yields no parts.
        if (body.substr(position, 2) == "--") return parts;  // closing delimiter
        if (body.substr(position, 2) != "\r\n") {
            return tl::unexpected(std::string("A multipart boundary line is not followed by CRLF"));
        }
        position += 2;
        auto headers_end = body.find("\r\n\r\n", position);
        // A part without headers starts directly with the blank line.
        Part part;
        std::size_t content_start;
        if (body.substr(position, 2) == "\r\n") {
            content_start = position + 2;
        } else {
            if (headers_end == std::string_view::npos) {
                return tl::unexpected(std::string("A multipart part has unterminated headers"));
            }
            std::string_view header_block = body.substr(position, headers_end - position);
            while (!header_block.empty()) {
                auto line_end = header_block.find("\r\n");
                std::string_view line = header_block.substr(0, line_end);
                header_block = line_end == std::string_view::npos ? std::string_view{}
                                                                  : header_block.substr(line_end + 2);
                auto colon = line.find(':');
                // Every header line needs a colon; the name and value are trimmed of spaces and
                // tabs.
                if (colon == std::string_view::npos) {
                    return tl::unexpected(std::string("A multipart part has a malformed header"));
                }
                part.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                          std::string(trim(line.substr(colon + 1))));
            }
            // Content begins after the four bytes of the blank line, \r\n\r\n.
            content_start = headers_end + 4;
        }
        // A delimiter counts only when "--" or a line end follows it (RFC 2046).
        auto content_end = body.find(separator, content_start);
        while (content_end != std::string_view::npos) {
            auto after = body.substr(content_end + separator.size(), 2);
            // With boundary b1, "\r\n--b1-not" is passed over because "-n" follows it, and the
            // search resumes one byte later. "\r\n--b1--" or "\r\n--b1\r\n" ends the part.
            if (after == "--" || after == "\r\n") break;
            content_end = body.find(separator, content_end + 1);
        }
        if (content_end == std::string_view::npos) {
            return tl::unexpected(std::string("A multipart part is not closed by a boundary"));
        }
        // The CRLF before a delimiter belongs to the separator, so it is not part of the body.
        part.body = std::string(body.substr(content_start, content_end - content_start));
        parts.push_back(std::move(part));
        // position now points at the "--" or CRLF after the delimiter, which the first checks of
        // the loop read.
        position = content_end + separator.size();
    }
}

std::size_t json_nesting_depth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skipping the escaped character keeps \" from ending the string.
                ++i;  // the escaped character, whatever it is
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Depth rises on each opener; for {"a":[1,{"b":[]}]} it peaks at 4.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

nlohmann::json parse_json_body(std::string_view text, std::size_t max_depth) {
    // The limit is inclusive: text nested exactly max_depth deep is still parsed.
    if (json_nesting_depth(text) > max_depth)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    // No callback is given, and false turns off exceptions, so malformed text yields a discarded
    // value.
    return nlohmann::json::parse(text, nullptr, false);
}

const nlohmann::json& json_member(const nlohmann::json& object, std::string_view name) {
    // One static null is shared by every caller, so the returned reference stays valid after the
    // call.
    static const nlohmann::json absent;
    if (!object.is_object()) return absent;
    const auto it = object.find(name);
    return it == object.end() ? absent : *it;
}

}  // namespace lc::http
