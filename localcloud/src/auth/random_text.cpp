#include "auth/random_text.hpp"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>

namespace lc {

std::string random_text(std::size_t length, std::string_view alphabet) {
    if (sodium_init() < 0) std::abort();  // libsodium cannot run at all; nothing sensible to do
    std::string text(length, ' ');
    for (auto& c : text)
        c = alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
    return text;
}

}  // namespace lc
