#pragma once
// Accounts, refresh tokens, sign-in throttling and the password-reset outbox, all in the shared
// SQLite database. Used by the Identity Toolkit endpoints and by the command line.
// Threading: one thread at a time (the io_context thread in the server).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "auth/tokens.hpp"
#include "store/sqlite.hpp"

namespace lc::auth {

struct Account {
    std::string uid;
    std::string email;  // stored lower-cased
    std::string display_name;
    bool email_verified = false;
    bool disabled = false;
    nlohmann::json custom_claims = nlohmann::json::object();
    std::string password_hash;
    std::int64_t created_at_ms = 0;
    std::int64_t last_login_at_ms = 0;
};

// The answer codes the Firebase SDK maps to its auth/* errors.
enum class AuthFailure {
    InvalidLoginCredentials,  // wrong password or unknown account, deliberately alike
    TooManyAttempts,
    UserDisabled,
    EmailExists,
    WeakPassword,
    InvalidEmail,
    InvalidRefreshToken,  // never issued
    TokenExpired,         // revoked (e.g. after a password change) or the account is gone
    UserNotFound,
    Internal,
};
std::string_view wire_code(AuthFailure failure);

struct SignInResult {
    Account account;
    std::string id_token;
    std::string refresh_token;
    std::int64_t expires_in = 0;  // seconds
};

struct OutboxMessage {
    std::int64_t id = 0;
    std::int64_t created_at_ms = 0;
    std::string kind;  // "PASSWORD_RESET"
    std::string email;
};

// Claims that a token sets itself and custom claims may not replace.
bool is_reserved_claim(std::string_view name);
std::string normalise_email(std::string_view email);
bool looks_like_email(std::string_view email);

class Accounts {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch
    static constexpr int max_failures = 5;
    static constexpr std::int64_t failure_window_ms = 15 * 60 * 1000;
    static constexpr std::int64_t lockout_ms = 5 * 60 * 1000;
    static constexpr std::int64_t id_token_lifetime_seconds = 3600;

    // Creates the tables if needed.
    static tl::expected<Accounts, std::string> open(store::Database& database,
                                                    const SigningKey* key, std::string project_id,
                                                    Clock now_ms = {});

    tl::expected<Account, std::string> create(std::string_view email, std::string_view password,
                                              std::string_view display_name, bool email_verified,
                                              const nlohmann::json& custom_claims);
    tl::expected<std::optional<Account>, std::string> find_by_email(std::string_view email);
    tl::expected<std::optional<Account>, std::string> find_by_uid(std::string_view uid);
    tl::expected<std::vector<Account>, std::string> list();
    // Also revokes the account's refresh tokens.
    tl::expected<void, std::string> set_password(std::string_view uid, std::string_view password);
    // Replaces the custom claims; reserved names are refused.
    tl::expected<void, std::string> set_claims(std::string_view uid, const nlohmann::json& claims);
    // A disabled account cannot sign in, its refresh tokens are revoked and its ID tokens are
    // refused; enabling it again lets it sign in afresh.
    tl::expected<void, std::string> set_disabled(std::string_view uid, bool disabled);
    // Whether the account is disabled or gone (what token checks ask on every request).
    bool is_disabled_or_gone(std::string_view uid);

    // Sign-in in three steps, so that the password check (Argon2id, tens of milliseconds) can
    // run off the server's thread: prepare_sign_in and complete_sign_in use the database,
    // check_password touches nothing shared. Failures are throttled per address and per
    // `client` (the page origin that sent the request, empty for local programs), so that
    // guesses from one place never lock the owner out of another.
    struct PendingSignIn {
        std::string email;
        std::string client;
        std::optional<Account> account;  // nullopt: unknown address (checked all the same)
    };
    tl::expected<PendingSignIn, AuthFailure> prepare_sign_in(std::string_view email,
                                                             std::string_view client = {});
    static bool check_password(const PendingSignIn& pending, std::string_view password);
    tl::expected<SignInResult, AuthFailure> complete_sign_in(const PendingSignIn& pending,
                                                             bool password_matches);
    // The three steps at once (the command line and tests).
    tl::expected<SignInResult, AuthFailure> sign_in(std::string_view email,
                                                    std::string_view password,
                                                    std::string_view client = {});

    // Sign-up likewise: check, hash_password (off the server thread), complete.
    tl::expected<std::string, AuthFailure> check_sign_up(std::string_view email,
                                                         std::string_view password);
    tl::expected<SignInResult, AuthFailure> complete_sign_up(const std::string& email,
                                                             const std::string& password_hash);
    tl::expected<SignInResult, AuthFailure> sign_up(std::string_view email, std::string_view password);
    tl::expected<SignInResult, AuthFailure> refresh(std::string_view refresh_token);
    std::string make_id_token(const Account& account, std::int64_t auth_time_seconds) const;

    // Records a reset request for an existing account; unknown addresses record nothing.
    tl::expected<void, std::string> request_password_reset(std::string_view email);
    tl::expected<std::vector<OutboxMessage>, std::string> outbox();

private:
    Accounts(store::Database& database, const SigningKey* key, std::string project_id, Clock now)
        : database_(&database), key_(key), project_id_(std::move(project_id)), now_ms_(std::move(now)) {}
    tl::expected<std::optional<Account>, std::string> find(std::string_view column,
                                                           std::string_view value);
    tl::expected<SignInResult, AuthFailure> issue_session(Account account);
    // Another account whose address names the same storage folder (folding "/" to "-").
    tl::expected<std::optional<std::string>, std::string> folder_taken_by(const std::string& email);
    tl::expected<Account, std::string> insert(const std::string& email, std::string password_hash,
                                              std::string_view display_name, bool email_verified,
                                              const nlohmann::json& custom_claims);
    bool is_locked_out(const std::string& key);
    void note_failure(const std::string& key);
    void clear_failures(const std::string& key);

    store::Database* database_;
    const SigningKey* key_;
    std::string project_id_;
    Clock now_ms_;
};

}  // namespace lc::auth
