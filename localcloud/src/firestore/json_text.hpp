#pragma once
// A cursor over JSON text the store wrote, for answers that pass stored text on without decoding
// it. What it hands out may be copied into answers as it stands, so it checks each token against
// JSON's grammar (strings as valid UTF-8 too) and reports anything unexpected instead of guessing.

#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lc::firestore {

// Deeper than any document the store accepts; beyond it the reader gives up.
inline constexpr int max_json_text_depth = 128;

class JsonTextReader {
  public:
    explicit JsonTextReader(std::string_view text) : text_(text) {}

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
                if (++depth > max_json_text_depth) return std::nullopt;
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
            if ((at(i) & 0xC0) != 0x80) return false;
        }
        position_ += length;
        return true;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// JSON text with every character beyond ASCII written as a \u escape (a pair of them beyond the
// Basic Multilingual Plane), as channels that count their frames in characters need it. Bytes that
// are not UTF-8 become U+FFFD.
inline std::string ascii_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    static constexpr char hex[] = "0123456789abcdef";
    const auto escape = [&](unsigned unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        unsigned code = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : byte & 0x1F;
        bool valid = length > 1 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF) {
            escape(0xFFFD);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            escape(0xD800 + (code >> 10));
            escape(0xDC00 + (code & 0x3FF));
        } else {
            escape(code);
        }
        i += length;
    }
    return out;
}

}  // namespace lc::firestore
