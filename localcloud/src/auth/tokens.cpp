/*
 * Signs and verifies compact JWTs with a libsodium Ed25519 key, and pulls a token out of an
 * Authorization header value. SigningKey::load_or_create keeps the 64-byte secret key in a file
 * and rebuilds the public key from it; sign builds the EdDSA header and signs the base64url
 * "header.payload" text. TokenVerifier holds only the public key, the project id and a clock.
 * verify_id_token runs a fixed chain of checks, the first failure decides the TokenError, and the
 * optional account check runs last. describe turns that error into a sentence.
 */
#include "auth/tokens.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "auth/base64url.hpp"
#include "http/message.hpp"
#include "http/parse.hpp"

namespace lc::auth {

namespace {

constexpr const char* key_file_name = "id-token.ed25519";
// Tolerates small clock differences between the signer and a verifier's view of "now".
constexpr std::int64_t clock_skew_seconds = 60;

// The key id is the base64url form of the first 8 bytes of the public key, so tokens from one key
// all carry the same kid.
std::string key_id(const PublicKey& key) {
    return base64url_encode(std::string_view(reinterpret_cast<const char*>(key.data()), 8));
}

// Closes the descriptor on every return path of load_or_create; -1 marks "nothing to close", so a
// failed open needs no extra handling.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string_view describe(TokenError error) {
    switch (error) {
        case TokenError::Malformed: return "The ID token is malformed";
        case TokenError::UnsupportedAlgorithm: return "The ID token is not signed with EdDSA";
        case TokenError::BadSignature: return "The ID token's signature is not valid";
        case TokenError::Expired: return "The ID token has expired";
        case TokenError::NotYetValid: return "The ID token was issued in the future";
        case TokenError::WrongAudience: return "The ID token was issued for another project";
        case TokenError::WrongIssuer: return "The ID token has an unknown issuer";
        case TokenError::MissingSubject: return "The ID token names no account";
        case TokenError::AccountDisabled:
            return "The account of this ID token is disabled";
    }
    // Reached only for a value outside the listed enumerators, since every case above returns.
    return "The ID token is not valid";
}

// Wall-clock seconds since the Unix epoch; the default Clock of TokenVerifier, in the same unit as
// the exp and iat claims.
std::int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string issuer_for(std::string_view project_id) {
    return fmt::format("https://securetoken.google.com/{}", project_id);
}

SigningKey SigningKey::generate() {
    // libsodium must be initialised before key generation; there is no error channel here, so a
    // failed init ends the process.
    if (sodium_init() < 0) std::abort();
    SigningKey key;
    crypto_sign_keypair(key.public_key_.data(), key.secret_key_.data());
    return key;
}

tl::expected<SigningKey, std::string> SigningKey::load_or_create(
    const std::filesystem::path& keys_dir) {
    if (sodium_init() < 0) return tl::unexpected(std::string("libsodium failed to initialise"));
    std::error_code error;
    std::filesystem::create_directories(keys_dir, error);
    if (error) {
        return tl::unexpected(fmt::format("Unable to create the key directory {}: {}",
                                          keys_dir.string(), error.message()));
    }
    ::chmod(keys_dir.c_str(), 0700);
    const auto file = keys_dir / key_file_name;
    SigningKey key;
    FileDescriptor existing{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (existing.fd >= 0) {
        // A single read of exactly 64 bytes is expected; a shorter file, for example one truncated
        // to 10 bytes, fails the size comparison below.
        ssize_t got = ::read(existing.fd, key.secret_key_.data(), key.secret_key_.size());
        if (got != static_cast<ssize_t>(key.secret_key_.size())) {
            return tl::unexpected(fmt::format(
                "The signing key {} is damaged (expected 64 bytes); remove it to make a new one "
                "(every issued token then stops working)",
                file.string()));
        }
        // The libsodium secret key embeds the public half, so only the 64 secret bytes are stored
        // and the public key is derived on each load.
        crypto_sign_ed25519_sk_to_pk(key.public_key_.data(), key.secret_key_.data());
        return key;
    }
    // errno still holds the result of the failed open; only a missing file leads to a new key, and
    // any other failure such as EACCES is reported.
    if (errno != ENOENT) {
        return tl::unexpected(fmt::format("Unable to read the signing key {}: {}", file.string(),
                                          std::strerror(errno)));
    }
    key = generate();
    // The new key is written under a temporary name and then renamed, so the final name never
    // holds a partly written key.
    const auto temporary = keys_dir / (std::string(key_file_name) + ".new");
    {
        FileDescriptor created{
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        // Mode 0600 applies only when the file is created. fsync makes the bytes durable before
        // the rename makes them visible under the real name.
        if (created.fd < 0 ||
            ::write(created.fd, key.secret_key_.data(), key.secret_key_.size()) !=
                static_cast<ssize_t>(key.secret_key_.size()) ||
            ::fsync(created.fd) != 0) {
            return tl::unexpected(fmt::format("Unable to write the signing key {}: {}",
                                              temporary.string(), std::strerror(errno)));
        }
    }
    std::filesystem::rename(temporary, file, error);
    if (error) {
        return tl::unexpected(fmt::format("Unable to store the signing key {}: {}", file.string(),
                                          error.message()));
    }
    return key;
}

std::string SigningKey::sign(const nlohmann::json& payload) const {
    nlohmann::json header = {{"alg", "EdDSA"}, {"typ", "JWT"}, {"kid", key_id(public_key_)}};
    // The signature covers exactly this text; verify_id_token checks against the received bytes up
    // to the second dot, so the JSON is never re-serialised when verifying.
    std::string signing_input = base64url_encode(header.dump()) + "." + base64url_encode(payload.dump());
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(signing_input.data()),
                         signing_input.size(), secret_key_.data());
    return signing_input + "." +
           base64url_encode(std::string_view(reinterpret_cast<const char*>(signature.data()),
                                             signature.size()));
}

TokenVerifier::TokenVerifier(PublicKey public_key, std::string project_id, Clock now)
    : public_key_(public_key), project_id_(std::move(project_id)), now_(std::move(now)) {
    // Verification also uses libsodium, so it is initialised here even in a process that never
    // builds a SigningKey.
    if (sodium_init() < 0) std::abort();
}

std::string TokenVerifier::issuer() const { return issuer_for(project_id_); }

tl::expected<Principal, TokenError> TokenVerifier::verify_id_token(std::string_view jwt) const {
    // A token must have exactly two dots: "" and "a.b" fail here, and a fourth part fails at the
    // check below.
    auto first_dot = jwt.find('.');
    if (first_dot == std::string_view::npos) return tl::unexpected(TokenError::Malformed);
    auto second_dot = jwt.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos ||
        jwt.find('.', second_dot + 1) != std::string_view::npos) {
        return tl::unexpected(TokenError::Malformed);
    }
    auto header_text = base64url_decode(jwt.substr(0, first_dot));
    auto payload_text = base64url_decode(jwt.substr(first_dot + 1, second_dot - first_dot - 1));
    auto signature = base64url_decode(jwt.substr(second_dot + 1));
    // A part that base64url_decode cannot decode is reported as Malformed before any JSON parsing.
    if (!header_text || !payload_text || !signature) return tl::unexpected(TokenError::Malformed);
    auto header = http::parse_json_body(*header_text);
    auto payload = http::parse_json_body(*payload_text);
    if (!header.is_object() || !payload.is_object()) return tl::unexpected(TokenError::Malformed);
    auto alg = header.find("alg");
    // The algorithm is checked before the signature, so an "alg":"none" token is reported as
    // UnsupportedAlgorithm, not BadSignature.
    if (alg == header.end() || *alg != "EdDSA") {
        return tl::unexpected(TokenError::UnsupportedAlgorithm);
    }
    // An Ed25519 signature is exactly crypto_sign_BYTES (64) bytes; any other length is refused
    // without calling libsodium.
    if (signature->size() != crypto_sign_BYTES) return tl::unexpected(TokenError::BadSignature);
    std::string_view signing_input = jwt.substr(0, second_dot);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(signing_input.data()),
                                    signing_input.size(), public_key_.data()) != 0) {
        return tl::unexpected(TokenError::BadSignature);
    }
    // The clock is read once, so the exp and iat checks use the same instant.
    const std::int64_t now = now_();
    auto exp = payload.find("exp");
    // A missing or non-integer exp counts as expired, and exp equal to now is already refused:
    // with now = 1000, exp 1000 fails and exp 1001 passes.
    if (exp == payload.end() || !exp->is_number_integer() || exp->get<std::int64_t>() <= now) {
        return tl::unexpected(TokenError::Expired);
    }
    auto iat = payload.find("iat");
    // iat may lead the clock by up to clock_skew_seconds: with now = 1000, iat 1060 passes and iat
    // 1061 is NotYetValid.
    if (iat == payload.end() || !iat->is_number_integer() ||
        iat->get<std::int64_t>() > now + clock_skew_seconds) {
        return tl::unexpected(TokenError::NotYetValid);
    }
    auto aud = payload.find("aud");
    if (aud == payload.end() || !aud->is_string() || *aud != project_id_) {
        return tl::unexpected(TokenError::WrongAudience);
    }
    auto iss = payload.find("iss");
    if (iss == payload.end() || !iss->is_string() || *iss != issuer()) {
        return tl::unexpected(TokenError::WrongIssuer);
    }
    auto sub = payload.find("sub");
    if (sub == payload.end() || !sub->is_string() || sub->get<std::string>().empty()) {
        return tl::unexpected(TokenError::MissingSubject);
    }
    // Runs only after every claim check has passed and only when a check was set, so an expired
    // token of a disabled account reports Expired.
    if (account_refused_ && account_refused_(sub->get_ref<const std::string&>()))
        return tl::unexpected(TokenError::AccountDisabled);
    Principal principal;
    principal.uid = sub->get<std::string>();
    if (auto email = payload.find("email"); email != payload.end() && email->is_string()) {
        principal.email = email->get<std::string>();
    }
    if (auto verified = payload.find("email_verified");
        verified != payload.end() && verified->is_boolean()) {
        principal.email_verified = verified->get<bool>();
    }
    // The payload is moved only after uid, email and email_verified have been copied out of it.
    principal.claims = std::move(payload);
    return principal;
}

std::optional<std::string_view> token_from_authorization(std::string_view header_value,
                                                         std::string_view scheme) {
    // The value must hold the scheme, a space and at least one more character: "Bearer " (7
    // characters against 6 + 1) gives nullopt.
    if (header_value.size() <= scheme.size() + 1) return std::nullopt;
    if (!http::equals_ignoring_case(header_value.substr(0, scheme.size()), scheme) ||
        header_value[scheme.size()] != ' ') {
        return std::nullopt;
    }
    // Example: "bearer  abc " with scheme "Bearer" matches ignoring case, has a space at index 6,
    // and the rest " abc " is trimmed to "abc".
    std::string_view token = header_value.substr(scheme.size() + 1);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token.empty()) return std::nullopt;
    return token;
}

}  // namespace lc::auth
