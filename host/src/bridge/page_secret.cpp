/*
 * Makes the per-run page secret from 32 libsodium random bytes and checks a given secret against
 * it in constant time.
 */
#include "bridge/page_secret.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace tovra::bridge {

std::string make_page_secret() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The extra byte is room for the NUL that sodium_bin2hex writes; pop_back drops it and leaves
    // 64 hex characters.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

bool page_secret_matches(std::string_view given, std::string_view expected) {
    // The size check comes first because sodium_memcmp compares only the length it is given.
    if (expected.empty() || given.size() != expected.size()) return false;
    return sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace tovra::bridge
