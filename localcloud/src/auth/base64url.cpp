/*
 * Wraps libsodium's URL-safe, unpadded base64 and its random generator. Each function calls
 * sodium_init first; if that fails, it returns an empty string or nullopt.
 */
#include "auth/base64url.hpp"

#include <sodium.h>

#include <vector>

namespace lc::auth {

std::string base64url_encode(std::string_view bytes) {
    if (sodium_init() < 0) return {};
    const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    // ENCODED_LEN counts room for a terminating NUL, which sodium writes and the std::string must
    // not keep.
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    if (sodium_init() < 0) return std::nullopt;
    // Four characters decode to at most three bytes, so this bound always has room; for example, 6
    // characters need 4 bytes and the buffer holds 6*3/4+3 = 7.
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string random_token(std::size_t count) {
    if (sodium_init() < 0) return {};
    std::string bytes(count, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return base64url_encode(bytes);
}

}  // namespace lc::auth
