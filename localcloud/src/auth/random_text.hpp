#pragma once
// Unpredictable identifiers and codes, drawn from libsodium's generator.

#include <cstddef>
#include <string>
#include <string_view>

namespace lc {

inline constexpr std::string_view letters_and_digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `length` characters, each drawn uniformly from `alphabet` (not empty).
std::string random_text(std::size_t length, std::string_view alphabet = letters_and_digits);

// A random 20-character document id of letters and digits, like generated ids.
inline std::string new_document_id() { return random_text(20); }

}  // namespace lc
