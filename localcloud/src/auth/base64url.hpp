#pragma once
// Unpadded base64url, as JWTs use it.

#include <optional>
#include <string>
#include <string_view>

namespace lc::auth {

std::string base64url_encode(std::string_view bytes);
// nullopt when the text is not unpadded base64url.
std::optional<std::string> base64url_decode(std::string_view text);

// `count` random bytes as unpadded base64url (for refresh tokens, download tokens, ids).
std::string random_token(std::size_t count);

}  // namespace lc::auth
