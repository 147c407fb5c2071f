/*
 * Turns Firestore-style typed values such as {"stringValue": ...} or {"mapValue": {"fields": ...}}
 * into plain JSON. plain_of_value works on parsed json. append_plain_record writes plain text
 * straight from the stored text through JsonTextReader: it converts the common kinds without
 * parsing them and hands any single value it declines to the parser and plain_of_value. The
 * record's own "id" member is dropped and replaced by the id it is given.
 */
#include "api/reservations/plain_values.hpp"

#include "firestore/json_text.hpp"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace lc::api::reservations {

nlohmann::json plain_of_value(const firestore::Value& value) {
    // Only the first member decides the kind, and any further members are ignored; a non-object or
    // empty object becomes null.
    if (!value.is_object() || value.empty()) return nullptr;
    const auto first = value.begin();
    const std::string& kind = first.key();
    const nlohmann::json& inner = first.value();
    if (kind == "stringValue" || kind == "booleanValue" || kind == "referenceValue" ||
        kind == "bytesValue") {
        return inner;
    }
    if (kind == "integerValue") {
        if (inner.is_number()) return inner;
        // The string form is parsed whole: "42" gives 42, while "4x" or a value beyond int64 gives
        // null.
        const std::string text = inner.is_string() ? inner.get<std::string>() : std::string();
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        return error == std::errc() && end == text.data() + text.size() ? nlohmann::json(number)
                                                                        : nlohmann::json(nullptr);
    }
    if (kind == "doubleValue")
        return inner.is_number() ? inner : nlohmann::json(nullptr);  // NaN and infinities
    if (kind == "timestampValue") {
        auto parsed = firestore::parse_timestamp(inner.is_string() ? inner.get<std::string>()
                                                                   : std::string());
        // Only the whole seconds of the parsed timestamp are kept.
        return parsed ? nlohmann::json(parsed->seconds) : nlohmann::json(nullptr);
    }
    if (kind == "geoPointValue") {
        // A missing coordinate defaults to 0.0.
        return {{"lat", inner.value("latitude", 0.0)}, {"lng", inner.value("longitude", 0.0)}};
    }
    if (kind == "arrayValue") {
        nlohmann::json list = nlohmann::json::array();
        if (auto values = inner.find("values"); values != inner.end() && values->is_array()) {
            for (const auto& item : *values) list.push_back(plain_of_value(item));
        }
        return list;
    }
    if (kind == "mapValue") {
        if (auto fields = inner.find("fields"); fields != inner.end())
            return plain_of_fields(*fields);
        return nlohmann::json::object();
    }
    // nullValue and any unknown kind end here as null.
    return nullptr;
}

nlohmann::json plain_of_fields(const firestore::Fields& fields) {
    nlohmann::json object = nlohmann::json::object();
    if (!fields.is_object()) return object;
    for (const auto& [name, value] : fields.items()) object[name] = plain_of_value(value);
    return object;
}

}  // namespace lc::api::reservations

namespace lc::api::reservations {

namespace {

using firestore::JsonTextReader;
using firestore::max_json_text_depth;

// Tokens still carry their quotes, so any backslash means an escape sequence.
bool has_escape(std::string_view token) {
    return token.find('\\') != std::string_view::npos;
}
std::string_view unquoted(std::string_view token) {
    // Strips the two quotes without unescaping, so the result equals the text only when has_escape
    // is false.
    return token.substr(1, token.size() - 2);
}

bool append_plain_value(JsonTextReader& in, std::string& out, int depth);

// The members of a field map as plain members, `{` and `}` left to the caller; `skipped` (if
// any) is left out. Says whether it wrote a member, or nullopt when the text is not a map.
std::optional<bool> append_plain_members(JsonTextReader& in, std::string& out, int depth,
                                         std::string_view skipped = {}) {
    if (!in.take('{')) return std::nullopt;
    bool wrote = false;
    // An empty map reports false, meaning nothing was written.
    if (in.take('}')) return wrote;
    do {
        const auto name = in.string();
        if (!name || !in.take(':')) return std::nullopt;
        // A name written with escapes is decoded before comparing, so an escaped spelling of the
        // skipped name is still dropped.
        const bool skip =
            !skipped.empty() && (has_escape(*name) ? nlohmann::json::parse(*name, nullptr, false) ==
                                                         std::string(skipped)
                                                   : unquoted(*name) == skipped);
        if (skip) {
            // The skipped member's value is consumed without being written.
            if (!in.any_value()) return std::nullopt;
            continue;
        }
        // Commas go only between written members, so skipping the first one leaves no leading
        // comma.
        if (wrote) out += ',';
        wrote = true;
        out += *name;
        out += ':';
        if (!append_plain_value(in, out, depth + 1)) return std::nullopt;
    } while (in.take(','));
    if (!in.take('}')) return std::nullopt;
    return wrote;
}

// The kinds a stored document is made of, converted without decoding. Anything else (a geo
// point, a value not as the store writes it) is declined and goes to the decoder.
bool append_common_value(JsonTextReader& in, std::string& out, int depth) {
    if (!in.take('{')) return false;
    // An empty value object becomes null, as in plain_of_value.
    if (in.take('}')) {
        out += "null";
        return true;
    }
    const auto kind_token = in.string();
    if (!kind_token || !in.take(':')) return false;
    // The kind is compared raw, so an escaped kind name matches nothing and is handed to the
    // decoder by the final else.
    const std::string_view kind = unquoted(*kind_token);
    if (kind == "stringValue" || kind == "booleanValue" || kind == "referenceValue" ||
        kind == "bytesValue") {
        // The scalar token is copied verbatim, quotes and escapes included, so it needs no
        // re-encoding.
        const auto inner = in.scalar();
        if (!inner) return false;
        out += *inner;
    } else if (kind == "nullValue") {
        if (!in.scalar()) return false;
        out += "null";
    } else if (kind == "integerValue") {
        if (in.next_is('"')) {
            const auto inner = in.string();
            // Escaped digits are declined and left to the decoder.
            if (!inner || has_escape(*inner)) return false;
            const std::string_view digits = unquoted(*inner);
            std::int64_t number = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), number);
            // Re-printing the parsed number normalises it ("007" gives 7), and an unparsable or
            // out-of-range text gives null, as plain_of_value does.
            out += error == std::errc() && end == digits.data() + digits.size()
                       ? std::to_string(number)
                       : std::string("null");
        } else {
            const auto inner = in.number();
            if (!inner) return false;
            out += *inner;
        }
    } else if (kind == "doubleValue") {
        if (in.next_is('"')) {  // NaN and the infinities have no plain form
            if (!in.string()) return false;
            out += "null";
        } else {
            const auto inner = in.number();
            if (!inner) return false;
            out += *inner;
        }
    } else if (kind == "timestampValue") {
        const auto inner = in.string();
        if (!inner || has_escape(*inner)) return false;
        const auto parsed = firestore::parse_timestamp(unquoted(*inner));
        out += parsed ? std::to_string(parsed->seconds) : std::string("null");
    } else if (kind == "arrayValue") {
        if (!in.take('{')) return false;
        out += '[';
        if (!in.take('}')) {
            const auto member = in.string();
            // Only the exact layout {"values":[...]} is accepted here; any other shape returns
            // false and goes to the decoder.
            if (!member || *member != R"("values")" || !in.take(':') || !in.take('[')) return false;
            if (!in.take(']')) {
                bool first = true;
                do {
                    if (!first) out += ',';
                    first = false;
                    if (!append_plain_value(in, out, depth + 1)) return false;
                } while (in.take(','));
                if (!in.take(']')) return false;
            }
            if (!in.take('}')) return false;
        }
        out += ']';
    } else if (kind == "mapValue") {
        if (!in.take('{')) return false;
        out += '{';
        if (!in.take('}')) {
            const auto member = in.string();
            if (!member || *member != R"("fields")" || !in.take(':')) return false;
            if (!append_plain_members(in, out, depth + 1)) return false;
            if (!in.take('}')) return false;
        }
        out += '}';
    } else {
        return false;
    }
    // A second member fails here, so the decoder handles it and keeps only the first member.
    return in.take('}');  // a value has exactly one member
}

bool append_plain_value(JsonTextReader& in, std::string& out, int depth) {
    // The depth cap stops deeply nested text before the recursion grows without bound; both paths
    // fail past it.
    if (depth > max_json_text_depth) return false;
    const std::size_t start = in.position();
    const std::size_t written = out.size();
    if (append_common_value(in, out, depth)) return true;
    // Rewinding and truncating undo any partial output of the fast path, so the decoder starts at
    // the value's first byte with clean output.
    in.rewind(start);
    out.resize(written);
    const auto token = in.any_value();
    if (!token) return false;
    const auto value = nlohmann::json::parse(*token, nullptr, false);
    if (value.is_discarded()) return false;
    try {
        // The replace handler substitutes invalid UTF-8 instead of throwing.
        out += plain_of_value(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return false;  // a value malformed enough to trip the decoder too
    }
    return true;
}

}  // namespace

// Fails, and restores out to its old length, unless the text is one map with nothing after it.
bool append_plain_record(std::string& out, std::string_view fields_text, std::string_view id) {
    const std::size_t written = out.size();
    JsonTextReader in(fields_text);
    out += '{';
    const auto wrote = append_plain_members(in, out, 0, "id");
    if (!wrote || !in.at_end()) {
        out.resize(written);
        return false;
    }
    // The comma is added only if another member was written: fields {} with id abc give
    // {"id":"abc"}.
    if (*wrote) out += ',';
    out += R"("id":)";
    // The id is JSON-encoded, so its quotes and backslashes come out escaped.
    out += nlohmann::json(id).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '}';
    return true;
}

}  // namespace lc::api::reservations
