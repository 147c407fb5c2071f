#pragma once
// Standard base64 (RFC 4648 with padding) for bytes values and opaque stream tokens.

#include <optional>
#include <string>
#include <string_view>

namespace lc::firestore {

std::string base64_encode(std::string_view bytes);
// Accepts padded or unpadded input; nullopt on any character outside the alphabet.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace lc::firestore
