/*
 * Encodes bytes to padded base64 and decodes padded or unpadded text in the standard or URL-safe
 * alphabet, using a reverse table built at compile time.
 */
#include "firestore/base64.hpp"

#include <array>

namespace lc::firestore {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte maps to -1 except the 64 alphabet characters plus '-' and '_', so decoding rejects
// anything else with one lookup.
constexpr std::array<int, 256> make_reverse() {
    std::array<int, 256> table{};
    for (auto& entry : table) entry = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    // The URL-safe alphabet decodes too: some clients send it.
    table['-'] = 62;
    table['_'] = 63;
    return table;
}
constexpr auto reverse = make_reverse();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Four characters per started group of three bytes: 5 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    // One leftover byte gives two characters and "==", two give three and "=": "ab" is n =
    // 0x616200, giving sextets 24, 22 and 8, so "YWI=".
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // With padding stripped, a length of 1 mod 4 holds only 6 bits, less than a byte. Lengths of 2
    // and 3 mod 4 hold 12 and 18 bits, giving one and two bytes, and the low 4 or 2 bits are
    // dropped.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int sextet = reverse[static_cast<unsigned char>(c)];
        if (sextet < 0) return std::nullopt;
        // High bits shift out of the unsigned buffer, but only the low bits + 8 bits are read, at
        // most 14.
        buffer = (buffer << 6) | static_cast<unsigned>(sextet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace lc::firestore
