#pragma once
// Argon2id password hashes (libsodium's crypto_pwhash_str, self-describing strings).

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace lc::auth {

tl::expected<std::string, std::string> hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);
// Costs about as much as verify_password, so an unknown account answers no faster than a
// wrong password.
void burn_password_check(std::string_view password);

}  // namespace lc::auth
