#pragma once
// ID tokens: JWTs (alg EdDSA) signed with the server's Ed25519 key, in the shape the Firebase
// SDK reads (exp, iat, auth_time, user_id, sub, email, firebase.sign_in_provider, custom claims
// at top level). Every token the local cloud receives is checked here.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace lc::auth {

struct Principal {
    std::string uid;
    std::string email;  // empty when the token carries none
    bool email_verified = false;
    nlohmann::json claims;  // the whole verified payload (custom claims are top-level keys)
};

enum class TokenError {
    Malformed,             // not three base64url parts of JSON
    UnsupportedAlgorithm,  // alg other than EdDSA (alg "none" included)
    BadSignature,          // not signed by this server's key
    Expired,
    NotYetValid,
    WrongAudience,
    WrongIssuer,
    MissingSubject,
    AccountDisabled,  // well-formed and signed, but the account is disabled or deleted
};

// A sentence for the 401 answer, e.g. "The ID token has expired".
std::string_view describe(TokenError error);

using PublicKey = std::array<unsigned char, 32>;

class SigningKey {
public:
    // Reads <keys_dir>/id-token.ed25519, creating the directory (0700) and a new key (0600) on
    // first use. Fails with a readable message when the file is unreadable or of the wrong size.
    static tl::expected<SigningKey, std::string> load_or_create(const std::filesystem::path& keys_dir);
    static SigningKey generate();

    // A compact JWT over `payload` with header {"alg":"EdDSA","typ":"JWT","kid":...}.
    std::string sign(const nlohmann::json& payload) const;
    const PublicKey& public_key() const { return public_key_; }

private:
    std::array<unsigned char, 64> secret_key_{};
    PublicKey public_key_{};
};

std::int64_t system_seconds();

class TokenVerifier {
public:
    using Clock = std::function<std::int64_t()>;
    TokenVerifier(PublicKey public_key, std::string project_id, Clock now = system_seconds);

    // Checks form, algorithm, signature, exp/iat, aud (= project id) and iss, then asks the
    // account check (when one is set) whether the account may still act.
    tl::expected<Principal, TokenError> verify_id_token(std::string_view jwt) const;

    // Answers true when the account with this uid is disabled or gone; its still-valid ID
    // tokens are then refused everywhere (Firestore, Storage, the company API).
    using AccountRefused = std::function<bool(std::string_view uid)>;
    void set_account_check(AccountRefused refused) { account_refused_ = std::move(refused); }

    const std::string& project_id() const { return project_id_; }
    std::string issuer() const;

private:
    PublicKey public_key_;
    std::string project_id_;
    Clock now_;
    AccountRefused account_refused_;
};

// "https://securetoken.google.com/<project>"
std::string issuer_for(std::string_view project_id);

// The token of an Authorization header value in the given scheme ("Bearer", "Firebase"),
// compared without regard to case; nullopt when the value has another form.
std::optional<std::string_view> token_from_authorization(std::string_view header_value,
                                                         std::string_view scheme);

}  // namespace lc::auth
