/*
 * Reads and writes WebChannel framing: form-encoded request bodies carrying numbered JSON
 * messages, header blocks, and length-prefixed response chunks. parse_forward_body decodes the
 * form through parse_form, then reads count, ofs and each req<i>___data__ field into messages
 * numbered from the offset. On the way out, ascii_json, frame and frame_arrays produce ASCII JSON
 * prefixed by its length.
 */
#include "firestore/webchannel_framing.hpp"

#include <charconv>

#include <fmt/format.h>

#include "http/parse.hpp"

namespace lc::firestore::webchannel {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// For example, "a%2Bb+c" decodes to "a+b c"; a '%' not followed by two hex digits is kept as it
// is.
std::string form_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The whole text must be a decimal integer: empty text, spaces, a leading '+' or trailing
// characters give nullopt.
std::optional<std::int64_t> to_integer(std::string_view text) {
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

}  // namespace

// For example, "a=1&&b&a=2" yields a="2" and b=""; empty pairs are skipped and a later key
// overwrites an earlier one. std::less<> lets find take string views without building strings.
std::map<std::string, std::string, std::less<>> parse_form(std::string_view body) {
    std::map<std::string, std::string, std::less<>> out;
    while (!body.empty()) {
        const auto amp = body.find('&');
        const auto pair = body.substr(0, amp);
        const auto eq = pair.find('=');
        if (!pair.empty()) {
            out[form_decode(pair.substr(0, eq))] =
                eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return out;
}

tl::expected<ForwardBody, Error> parse_forward_body(std::string_view body) {
    auto form = parse_form(body);
    ForwardBody out;
    if (const auto it = form.find("headers"); it != form.end()) out.headers = it->second;
    const auto count_it = form.find("count");
    // A body without count carries only headers.
    if (count_it == form.end()) return out;  // a request without messages
    const auto count = to_integer(count_it->second);
    const auto offset_it = form.find("ofs");
    const auto offset = offset_it == form.end() ? std::optional<std::int64_t>(0) : to_integer(offset_it->second);
    // A missing ofs counts as 0; count is capped at 1000.
    if (!count || !offset || *count < 0 || *count > 1000 || *offset < 0) {
        return tl::unexpected(invalid_argument("The request's count and ofs must be small non-negative numbers."));
    }
    // With count=2 and ofs=7, req0 and req1 must both be present and become messages 7 and 8.
    for (std::int64_t i = 0; i < *count; ++i) {
        const auto data = form.find(fmt::format("req{}___data__", i));
        if (data == form.end()) {
            return tl::unexpected(invalid_argument(fmt::format("Message req{} is missing.", i)));
        }
        auto payload = http::parse_json_body(data->second);
        if (payload.is_discarded()) {
            return tl::unexpected(invalid_argument(fmt::format("Message req{} is not JSON.", i)));
        }
        out.messages.push_back({*offset + i, std::move(payload)});
    }
    return out;
}

// Lines may end in LF or CRLF; the name compares case-insensitively after trailing spaces are
// trimmed, and the first match wins. Lines without a colon are skipped.
std::optional<std::string> header_from_block(std::string_view block, std::string_view name) {
    while (!block.empty()) {
        auto end = block.find('\n');
        auto line = block.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            auto key = line.substr(0, colon);
            while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
            bool same = key.size() == name.size();
            for (std::size_t i = 0; same && i < key.size(); ++i) {
                same = std::tolower(static_cast<unsigned char>(key[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            }
            if (same) {
                auto value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                return std::string(value);
            }
        }
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::string ascii_json(const nlohmann::json& value) {
    // Same escaping as the watch stream's messages, so framed lengths count ASCII bytes.
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// The prefix is the byte length, e.g. "[]" becomes "2\n[]".
std::string frame(std::string_view json_text) { return fmt::format("{}\n{}", json_text.size(), json_text); }

// Each second element is inserted as raw JSON text, e.g. {{3, "{}"}} gives "[[3,{}]]", framed as
// "8\n[[3,{}]]".
std::string frame_arrays(const std::vector<std::pair<std::int64_t, std::string>>& arrays) {
    std::string text = "[";
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        if (i > 0) text += ',';
        text += fmt::format("[{},{}]", arrays[i].first, arrays[i].second);
    }
    text += ']';
    return frame(text);
}

}  // namespace lc::firestore::webchannel
