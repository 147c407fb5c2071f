#include "api/reservations/plain_values.hpp"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace lc::api::reservations {

nlohmann::json plain_of_value(const firestore::Value& value) {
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
        return parsed ? nlohmann::json(parsed->seconds) : nlohmann::json(nullptr);
    }
    if (kind == "geoPointValue") {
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

// Deeper than any document the store accepts; beyond it the reader gives up.
constexpr int max_depth = 128;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// A cursor over JSON text the store wrote. What it hands out is copied into answers as it
// stands, so it checks each token against JSON's grammar (strings as valid UTF-8 too) and reports
// anything unexpected instead of guessing.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::size_t position() const { return position_; }
    void rewind(std::size_t position) { position_ = position; }
    bool at_end() {
        skip_space();
        return position_ == text_.size();
    }
    bool next_is(char c) {
        skip_space();
        return position_ < text_.size() && text_[position_] == c;
    }
    bool take(char c) {
        if (!next_is(c)) return false;
        ++position_;
        return true;
    }

    // A string with its quotes and escapes as written.
    std::optional<std::string_view> string() {
        if (!next_is('"')) return std::nullopt;
        const std::size_t start = position_++;
        while (position_ < text_.size()) {
            const auto byte = static_cast<unsigned char>(text_[position_]);
            if (byte == '"') return text_.substr(start, ++position_ - start);
            if (byte < 0x20) return std::nullopt;
            if (byte == '\\') {
                if (!escape()) return std::nullopt;
            } else if (byte >= 0x80) {
                if (!utf8_sequence()) return std::nullopt;
            } else {
                ++position_;
            }
        }
        return std::nullopt;
    }

    // true, false, null, a number or a string, as written.
    std::optional<std::string_view> scalar() {
        skip_space();
        if (position_ >= text_.size()) return std::nullopt;
        const char first = text_[position_];
        if (first == '"') return string();
        for (std::string_view literal : {"true", "false", "null"}) {
            if (text_.substr(position_, literal.size()) == literal) {
                position_ += literal.size();
                return literal;
            }
        }
        return number();
    }

    std::optional<std::string_view> number() {
        skip_space();
        const std::size_t start = position_;
        take_if('-');
        if (take_if('0')) {
        } else if (!digits()) {
            return std::nullopt;
        }
        if (take_if('.') && !digits()) return std::nullopt;
        if (take_if('e') || take_if('E')) {
            if (!take_if('+')) take_if('-');
            if (!digits()) return std::nullopt;
        }
        return text_.substr(start, position_ - start);
    }

    // Any value as written, containers included, for the decoder (which checks the rest).
    std::optional<std::string_view> any_value() {
        skip_space();
        if (position_ >= text_.size()) return std::nullopt;
        if (text_[position_] != '{' && text_[position_] != '[') return scalar();
        const std::size_t start = position_;
        int depth = 0;
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '"') {
                if (!string()) return std::nullopt;
                continue;
            }
            ++position_;
            if (c == '{' || c == '[') {
                if (++depth > max_depth) return std::nullopt;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return text_.substr(start, position_ - start);
            }
        }
        return std::nullopt;
    }

  private:
    void skip_space() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\n' ||
                                            text_[position_] == '\r' || text_[position_] == '\t'))
            ++position_;
    }
    bool take_if(char c) {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    bool digits() {
        const std::size_t start = position_;
        while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9')
            ++position_;
        return position_ > start;
    }
    bool escape() {
        if (position_ + 1 >= text_.size()) return false;
        const char kind = text_[position_ + 1];
        position_ += 2;
        if (std::string_view("\"\\/bfnrt").find(kind) != std::string_view::npos) return true;
        if (kind != 'u' || position_ + 4 > text_.size()) return false;
        for (int i = 0; i < 4; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(text_[position_++]))) return false;
        }
        return true;
    }
    // One multi-byte UTF-8 character: no overlong forms, surrogates or code points past U+10FFFF.
    bool utf8_sequence() {
        const auto at = [&](std::size_t offset) {
            return position_ + offset < text_.size()
                       ? static_cast<unsigned char>(text_[position_ + offset])
                       : 0;
        };
        const unsigned char lead = at(0);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (at(1) < low || at(1) > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (!is_continuation(at(i))) return false;
        }
        position_ += length;
        return true;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

bool has_escape(std::string_view token) {
    return token.find('\\') != std::string_view::npos;
}
std::string_view unquoted(std::string_view token) {
    return token.substr(1, token.size() - 2);
}

bool append_plain_value(Reader& in, std::string& out, int depth);

// The members of a field map as plain members, `{` and `}` left to the caller; `skipped` (if
// any) is left out. Says whether it wrote a member, or nullopt when the text is not a map.
std::optional<bool> append_plain_members(Reader& in, std::string& out, int depth,
                                         std::string_view skipped = {}) {
    if (!in.take('{')) return std::nullopt;
    bool wrote = false;
    if (in.take('}')) return wrote;
    do {
        const auto name = in.string();
        if (!name || !in.take(':')) return std::nullopt;
        const bool skip =
            !skipped.empty() && (has_escape(*name) ? nlohmann::json::parse(*name, nullptr, false) ==
                                                         std::string(skipped)
                                                   : unquoted(*name) == skipped);
        if (skip) {
            if (!in.any_value()) return std::nullopt;
            continue;
        }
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
bool append_common_value(Reader& in, std::string& out, int depth) {
    if (!in.take('{')) return false;
    if (in.take('}')) {
        out += "null";
        return true;
    }
    const auto kind_token = in.string();
    if (!kind_token || !in.take(':')) return false;
    const std::string_view kind = unquoted(*kind_token);
    if (kind == "stringValue" || kind == "booleanValue" || kind == "referenceValue" ||
        kind == "bytesValue") {
        const auto inner = in.scalar();
        if (!inner) return false;
        out += *inner;
    } else if (kind == "nullValue") {
        if (!in.scalar()) return false;
        out += "null";
    } else if (kind == "integerValue") {
        if (in.next_is('"')) {
            const auto inner = in.string();
            if (!inner || has_escape(*inner)) return false;
            const std::string_view digits = unquoted(*inner);
            std::int64_t number = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), number);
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
    return in.take('}');  // a value has exactly one member
}

bool append_plain_value(Reader& in, std::string& out, int depth) {
    if (depth > max_depth) return false;
    const std::size_t start = in.position();
    const std::size_t written = out.size();
    if (append_common_value(in, out, depth)) return true;
    in.rewind(start);
    out.resize(written);
    const auto token = in.any_value();
    if (!token) return false;
    const auto value = nlohmann::json::parse(*token, nullptr, false);
    if (value.is_discarded()) return false;
    try {
        out += plain_of_value(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return false;  // a value malformed enough to trip the decoder too
    }
    return true;
}

}  // namespace

bool append_plain_record(std::string& out, std::string_view fields_text, std::string_view id) {
    const std::size_t written = out.size();
    Reader in(fields_text);
    out += '{';
    const auto wrote = append_plain_members(in, out, 0, "id");
    if (!wrote || !in.at_end()) {
        out.resize(written);
        return false;
    }
    if (*wrote) out += ',';
    out += R"("id":)";
    out += nlohmann::json(id).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '}';
    return true;
}

}  // namespace lc::api::reservations
