/*
 * Hashes and checks passwords in libsodium's Argon2id string format at its interactive cost
 * limits. The stored string carries its own salt and parameters, so verifying needs only that
 * string and the candidate.
 */
#include "auth/passwords.hpp"

#include <sodium.h>

namespace lc::auth {

tl::expected<std::string, std::string> hash_password(std::string_view password) {
    if (sodium_init() < 0) return tl::unexpected(std::string("libsodium failed to initialise"));
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return tl::unexpected(std::string("Not enough memory to hash the password"));
    }
    return std::string(hash);
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
    if (sodium_init() < 0) return false;
    // crypto_pwhash_str_verify reads a NUL-terminated string, and a string_view need not end in
    // one, so it is copied first.
    std::string terminated(stored_hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

void burn_password_check(std::string_view password) {
    // The function-local static computes the reference hash once, on the first call; every later
    // call pays only for the verification.
    static const std::string reference = hash_password("tovra-local-reference").value_or("");
    (void)verify_password(reference, password);
}

}  // namespace lc::auth
