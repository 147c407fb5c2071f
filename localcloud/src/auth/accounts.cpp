/*
 * Keeps password accounts in SQLite across four tables: accounts, hashed refresh tokens, sign-in
 * failure counters with a lockout time, and an outbox of password-reset requests. Accounts::open
 * creates the tables and fixes the clock every timestamp comes from. Sign-in and sign-up each run
 * as prepare, check and complete steps, and sign_in and sign_up chain them in one call. Every
 * successful session goes through issue_session, which stores the refresh token's hash and the
 * login time in one transaction before signing an ID token. refresh later turns that stored token
 * back into a fresh ID token.
 */
#include "auth/accounts.hpp"

#include <sodium.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "auth/base64url.hpp"
#include "auth/passwords.hpp"
#include "auth/random_text.hpp"
#include "storage/object_name.hpp"
#include "try.hpp"

namespace lc::auth {

namespace {

// The UNIQUE email column backs the duplicate-address check. Refresh tokens are deleted with their
// account. Failure rows are keyed by throttle_key, so the "email" column can also hold an address
// followed by a client.
constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS auth_accounts (
  uid TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  display_name TEXT NOT NULL DEFAULT '',
  email_verified INTEGER NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  custom_claims TEXT NOT NULL DEFAULT '{}',
  created_at_ms INTEGER NOT NULL,
  last_login_at_ms INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  uid TEXT NOT NULL REFERENCES auth_accounts(uid) ON DELETE CASCADE,
  auth_time INTEGER NOT NULL,
  created_at_ms INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS auth_sign_in_failures (
  email TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  first_failure_ms INTEGER NOT NULL,
  locked_until_ms INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS auth_outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at_ms INTEGER NOT NULL,
  kind TEXT NOT NULL,
  email TEXT NOT NULL
);
)sql";

// The column order must match the indices read_account uses, 0 through 8.
constexpr std::string_view account_columns =
    "uid, email, password_hash, display_name, email_verified, disabled, custom_claims, "
    "created_at_ms, last_login_at_ms";

constexpr std::size_t minimum_password_length = 6;

std::int64_t system_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Only this 32-byte BLAKE2b digest, as 64 hex characters, is stored, so a refresh token is found
// by hashing the presented text and the table never holds the token itself.
std::string hash_refresh_token(std::string_view token) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// The row of the failure table that counts one client's failures for one address.
std::string throttle_key(const std::string& email, std::string_view client) {
    return client.empty() ? email : fmt::format("{} {}", email, client);
}

Account read_account(const store::Statement& row) {
    Account account;
    account.uid = row.column_text(0);
    account.email = row.column_text(1);
    account.password_hash = row.column_text(2);
    account.display_name = row.column_text(3);
    account.email_verified = row.column_int64(4) != 0;
    account.disabled = row.column_int64(5) != 0;
    // Claims text that fails to parse or is not an object becomes {}, so make_id_token always
    // starts from an object.
    account.custom_claims = nlohmann::json::parse(row.column_text(6), nullptr, false);
    if (!account.custom_claims.is_object()) account.custom_claims = nlohmann::json::object();
    account.created_at_ms = row.column_int64(7);
    account.last_login_at_ms = row.column_int64(8);
    return account;
}

}  // namespace

// The return after the switch covers values outside the listed enumerators.
std::string_view wire_code(AuthFailure failure) {
    switch (failure) {
        case AuthFailure::InvalidLoginCredentials: return "INVALID_LOGIN_CREDENTIALS";
        case AuthFailure::TooManyAttempts:
            return "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily "
                   "disabled due to many failed login attempts.";
        case AuthFailure::UserDisabled: return "USER_DISABLED";
        case AuthFailure::EmailExists: return "EMAIL_EXISTS";
        case AuthFailure::WeakPassword:
            return "WEAK_PASSWORD : Password should be at least 6 characters";
        case AuthFailure::InvalidEmail: return "INVALID_EMAIL";
        case AuthFailure::InvalidRefreshToken: return "INVALID_REFRESH_TOKEN";
        case AuthFailure::TokenExpired: return "TOKEN_EXPIRED";
        case AuthFailure::UserNotFound: return "USER_NOT_FOUND";
        case AuthFailure::Internal: return "INTERNAL_ERROR";
    }
    return "INTERNAL_ERROR";
}

// These names include every member make_id_token writes, so refusing them as custom claims keeps
// the claims copied into the payload from clashing with the standard members.
bool is_reserved_claim(std::string_view name) {
    static constexpr std::string_view reserved[] = {
        "acr", "amr",  "at_hash",   "aud",      "auth_time",      "azp",     "cnf",
        "c_hash", "exp", "firebase", "iat",     "iss",            "jti",     "nbf",
        "nonce", "sub", "user_id",  "email",    "email_verified", "name",    "picture",
        "uid"};
    return std::find(std::begin(reserved), std::end(reserved), name) != std::end(reserved);
}

std::string normalise_email(std::string_view email) {
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.front()))) email.remove_prefix(1);
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back()))) email.remove_suffix(1);
    std::string out(email);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Requires exactly one "@", neither first nor last, at most 320 bytes, and no space, control byte
// or DEL. So "a@b" passes and "a b@c" fails; no dot is required.
bool looks_like_email(std::string_view email) {
    auto at = email.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < email.size() &&
           email.find('@', at + 1) == std::string_view::npos && email.size() <= 320 &&
           std::none_of(email.begin(), email.end(),
                        [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

tl::expected<Accounts, std::string> Accounts::open(store::Database& database, const SigningKey* key,
                                                   std::string project_id, Clock now_ms) {
    // The schema runs on every open, and IF NOT EXISTS makes repeats harmless. An empty clock
    // falls back to system milliseconds.
    TRY(database.exec(schema));
    return Accounts(database, key, std::move(project_id), now_ms ? std::move(now_ms) : Clock(system_ms));
}

tl::expected<Account, std::string> Accounts::create(std::string_view email_text,
                                                    std::string_view password,
                                                    std::string_view display_name,
                                                    bool email_verified,
                                                    const nlohmann::json& custom_claims) {
    const std::string email = normalise_email(email_text);
    if (!looks_like_email(email)) {
        // The error quotes the address as given, not its normalised form.
        return tl::unexpected(fmt::format("\"{}\" is not an e-mail address", email_text));
    }
    // Length is counted in bytes, so each byte of a multi-byte character counts.
    if (password.size() < minimum_password_length) {
        return tl::unexpected(std::string("The password must have at least 6 characters"));
    }
    if (!custom_claims.is_object()) {
        return tl::unexpected(std::string("Custom claims must be a JSON object"));
    }
    // Claims are checked before hashing, so a refused request costs no password hash.
    for (const auto& [name, value] : custom_claims.items()) {
        if (is_reserved_claim(name)) {
            return tl::unexpected(fmt::format("\"{}\" is a reserved claim name", name));
        }
    }
    auto hash = TRY(hash_password(password));
    return insert(email, std::move(hash), display_name, email_verified, custom_claims);
}

tl::expected<std::optional<std::string>, std::string> Accounts::folder_taken_by(
    const std::string& email) {
    // Scans every account and returns the first whose folded folder name equals this address's.
    // For example, two addresses differing only where one has "/" and the other "-" collide.
    const std::string folder = storage::folder_email(email);
    auto accounts = TRY(list());
    for (const auto& account : accounts) {
        if (storage::folder_email(account.email) == folder)
            return std::optional<std::string>(account.email);
    }
    return std::optional<std::string>{};
}

tl::expected<Account, std::string> Accounts::insert(const std::string& email,
                                                    std::string password_hash,
                                                    std::string_view display_name,
                                                    bool email_verified,
                                                    const nlohmann::json& custom_claims) {
    // The exact-address check comes first so a duplicate gets its own message; the same address
    // would also match on the folder.
    auto existing = TRY(find_by_email(email));
    if (existing) return tl::unexpected(fmt::format("An account for {} already exists", email));
    // Storage folders are named after the address with "/" folded to "-": two addresses that
    // fold alike would share one folder.
    auto taken = TRY(folder_taken_by(email));
    if (taken) {
        return tl::unexpected(fmt::format(
            "The address {} would share a file folder with the account {}; choose another address",
            email, *taken));
    }
    Account account;
    // The uid is 28 random characters. last_login_at_ms and disabled take their column defaults of
    // 0.
    account.uid = random_text(28);
    account.email = email;
    account.display_name = std::string(display_name);
    account.email_verified = email_verified;
    account.custom_claims = custom_claims;
    account.password_hash = std::move(password_hash);
    account.created_at_ms = now_ms_();
    TRY(database_->execute(
        "INSERT INTO auth_accounts (uid, email, password_hash, display_name, email_verified, "
        "custom_claims, created_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?)",
        account.uid, account.email, account.password_hash, account.display_name,
        static_cast<std::int64_t>(email_verified), custom_claims.dump(), account.created_at_ms));
    return account;
}

tl::expected<std::optional<Account>, std::string> Accounts::find(std::string_view column,
                                                                 std::string_view value) {
    // The column name is formatted into the SQL while the value is bound, so callers pass only the
    // fixed names "email" and "uid".
    auto statement =
        TRY(database_->prepare(fmt::format("SELECT {} FROM auth_accounts WHERE {} = ?", account_columns, column)));
    statement.bind(1, value);
    auto row = TRY(statement.step());
    // No row gives an empty optional, which is distinct from a database error.
    if (!row) return std::optional<Account>{};
    return std::optional<Account>(read_account(statement));
}

tl::expected<std::optional<Account>, std::string> Accounts::find_by_email(std::string_view email) {
    // Normalising makes any spelling of the address match the stored form.
    return find("email", normalise_email(email));
}

tl::expected<std::optional<Account>, std::string> Accounts::find_by_uid(std::string_view uid) {
    return find("uid", uid);
}

tl::expected<std::vector<Account>, std::string> Accounts::list() {
    // Listed in email order.
    auto statement = TRY(database_->prepare(
        fmt::format("SELECT {} FROM auth_accounts ORDER BY email", account_columns)));
    std::vector<Account> accounts;
    while (true) {
        auto row = TRY(statement.step());
        if (!row) break;
        accounts.push_back(read_account(statement));
    }
    return accounts;
}

tl::expected<void, std::string> Accounts::set_password(std::string_view uid,
                                                       std::string_view password) {
    if (password.size() < minimum_password_length) {
        return tl::unexpected(std::string("The password must have at least 6 characters"));
    }
    auto hash = TRY(hash_password(password));
    // The hash is computed before the transaction opens. The update and the revocation share it,
    // so a new password and the end of every old refresh token commit together.
    auto transaction = TRY(store::Transaction::begin(*database_));
    TRY(database_->execute("UPDATE auth_accounts SET password_hash = ? WHERE uid = ?",
                                      hash, uid));
    // Zero changed rows means no account has this uid, and the function returns before committing.
    if (database_->changes() == 0) return tl::unexpected(fmt::format("No account has uid {}", uid));
    // Revoked tokens then answer TokenExpired in refresh.
    TRY(database_->execute("UPDATE auth_refresh_tokens SET revoked = 1 WHERE uid = ?", uid));
    return transaction.commit();
}

tl::expected<void, std::string> Accounts::set_claims(std::string_view uid,
                                                     const nlohmann::json& claims) {
    // Applies the same reserved-name rule as create, and replaces the whole claim object rather
    // than merging into it.
    if (!claims.is_object()) return tl::unexpected(std::string("Claims must be a JSON object"));
    for (const auto& [name, value] : claims.items()) {
        if (is_reserved_claim(name)) {
            return tl::unexpected(fmt::format("\"{}\" is a reserved claim name", name));
        }
    }
    TRY(database_->execute("UPDATE auth_accounts SET custom_claims = ? WHERE uid = ?", claims.dump(), uid));
    if (database_->changes() == 0) return tl::unexpected(fmt::format("No account has uid {}", uid));
    return {};
}

tl::expected<void, std::string> Accounts::set_disabled(std::string_view uid, bool disabled) {
    auto transaction = TRY(store::Transaction::begin(*database_));
    TRY(database_->execute("UPDATE auth_accounts SET disabled = ? WHERE uid = ?",
                                      static_cast<std::int64_t>(disabled), uid));
    if (database_->changes() == 0) return tl::unexpected(fmt::format("No account has uid {}", uid));
    // Only disabling revokes refresh tokens. Enabling again does not revive tokens revoked
    // earlier.
    if (disabled) {
        TRY(database_->execute("UPDATE auth_refresh_tokens SET revoked = 1 WHERE uid = ?", uid));
    }
    return transaction.commit();
}

// A prepare or step failure and a missing row all count as disabled or gone, so a database error
// never reads as an active account.
bool Accounts::is_disabled_or_gone(std::string_view uid) {
    auto statement = database_->prepare("SELECT disabled FROM auth_accounts WHERE uid = ?");
    if (!statement) return true;
    statement->bind(1, uid);
    auto row = statement->step();
    return !row || !*row || statement->column_int64(0) != 0;
}

std::string Accounts::make_id_token(const Account& account, std::int64_t auth_time_seconds) const {
    const std::int64_t now = now_ms_() / 1000;
    // Custom claims are copied first and the standard members are written over them. exp is iat
    // plus the lifetime, both in seconds derived from the millisecond clock.
    nlohmann::json payload = account.custom_claims.is_object() ? account.custom_claims
                                                               : nlohmann::json::object();
    payload["iss"] = issuer_for(project_id_);
    payload["aud"] = project_id_;
    payload["auth_time"] = auth_time_seconds;
    payload["user_id"] = account.uid;
    payload["sub"] = account.uid;
    payload["iat"] = now;
    payload["exp"] = now + id_token_lifetime_seconds;
    payload["email"] = account.email;
    payload["email_verified"] = account.email_verified;
    // The identities member lists the account's address under "email", and the provider is
    // recorded as password sign-in.
    payload["firebase"] = {{"identities", {{"email", {account.email}}}},
                           {"sign_in_provider", "password"}};
    return key_->sign(payload);
}

tl::expected<SignInResult, AuthFailure> Accounts::issue_session(Account account) {
    const std::int64_t now = now_ms_();
    // The plain token is returned to the caller once; only its hash is stored below.
    std::string refresh_token = random_token(32);
    auto transaction = store::Transaction::begin(*database_);
    if (!transaction) return tl::unexpected(AuthFailure::Internal);
    // The token row, the login time and the commit must all succeed, or the result is Internal and
    // no session is handed out.
    if (!database_->execute("INSERT INTO auth_refresh_tokens (token_hash, uid, auth_time, "
                            "created_at_ms) VALUES (?, ?, ?, ?)",
                            hash_refresh_token(refresh_token), account.uid, now / 1000, now) ||
        !database_->execute("UPDATE auth_accounts SET last_login_at_ms = ? WHERE uid = ?", now,
                            account.uid) ||
        !transaction->commit()) {
        return tl::unexpected(AuthFailure::Internal);
    }
    // The in-memory account is updated to the login time just stored, so the result matches the
    // row.
    account.last_login_at_ms = now;
    SignInResult result;
    result.id_token = make_id_token(account, now / 1000);
    result.refresh_token = std::move(refresh_token);
    result.expires_in = id_token_lifetime_seconds;
    result.account = std::move(account);
    return result;
}

bool Accounts::is_locked_out(const std::string& key) {
    auto statement =
        database_->prepare("SELECT locked_until_ms FROM auth_sign_in_failures WHERE email = ?");
    if (!statement) return false;
    statement->bind(1, key);
    auto row = statement->step();
    // A key is locked only while locked_until_ms lies in the future. A missing row or a read error
    // never locks.
    return row && *row && statement->column_int64(0) > now_ms_();
}

void Accounts::note_failure(const std::string& key) {
    const std::int64_t now = now_ms_();
    // A failure outside the current window starts a new one.
    (void)database_->execute(
        "INSERT INTO auth_sign_in_failures (email, failures, first_failure_ms) VALUES (?, 1, ?) "
        "ON CONFLICT(email) DO UPDATE SET "
        "failures = CASE WHEN first_failure_ms < ? THEN 1 ELSE failures + 1 END, "
        "first_failure_ms = CASE WHEN first_failure_ms < ? THEN excluded.first_failure_ms "
        "ELSE first_failure_ms END",
        key, now, now - failure_window_ms, now - failure_window_ms);
    (void)database_->execute(
        "UPDATE auth_sign_in_failures SET locked_until_ms = ?, failures = 0, first_failure_ms = ? "
        "WHERE email = ? AND failures >= ?",
        now + lockout_ms, now, key, static_cast<std::int64_t>(max_failures));
}

// Called only after a confirmed sign-in, and removes the key's row, including any expired lock
// time.
void Accounts::clear_failures(const std::string& key) {
    (void)database_->execute("DELETE FROM auth_sign_in_failures WHERE email = ?", key);
}

tl::expected<Accounts::PendingSignIn, AuthFailure> Accounts::prepare_sign_in(
    std::string_view email_text, std::string_view client) {
    // The account stays empty until the lookup below finds one.
    PendingSignIn pending{normalise_email(email_text), std::string(client), std::nullopt};
    if (!looks_like_email(pending.email)) return tl::unexpected(AuthFailure::InvalidEmail);
    // Answered at once: a locked address costs neither a password check nor a held reply.
    if (is_locked_out(throttle_key(pending.email, pending.client))) {
        return tl::unexpected(AuthFailure::TooManyAttempts);
    }
    auto found = find_by_email(pending.email);
    // A lookup error answers Internal. An unknown address leaves the account empty, and later
    // steps answer it exactly like a wrong password.
    if (!found) return tl::unexpected(AuthFailure::Internal);
    pending.account = std::move(*found);
    return pending;
}

bool Accounts::check_password(const PendingSignIn& pending, std::string_view password) {
    if (!pending.account) {
        burn_password_check(password);  // unknown addresses take as long as known ones
        return false;
    }
    return verify_password(pending.account->password_hash, password);
}

tl::expected<SignInResult, AuthFailure> Accounts::complete_sign_in(const PendingSignIn& pending,
                                                                   bool password_matches) {
    const std::string key = throttle_key(pending.email, pending.client);
    // Unknown addresses and wrong passwords both count a failure against the same throttle key.
    if (!pending.account || !password_matches) {
        note_failure(key);
        return tl::unexpected(AuthFailure::InvalidLoginCredentials);
    }
    // Read again: the account may have been disabled while its password was being checked.
    auto current = find_by_uid(pending.account->uid);
    if (!current) return tl::unexpected(AuthFailure::Internal);
    // An account deleted since prepare_sign_in answers as bad credentials.
    if (!*current) return tl::unexpected(AuthFailure::InvalidLoginCredentials);
    if ((*current)->disabled) return tl::unexpected(AuthFailure::UserDisabled);
    // Failures are cleared only after the account is confirmed present and enabled.
    clear_failures(key);
    return issue_session(std::move(**current));
}

tl::expected<SignInResult, AuthFailure> Accounts::sign_in(std::string_view email_text,
                                                          std::string_view password,
                                                          std::string_view client) {
    auto pending = TRY(prepare_sign_in(email_text, client));
    // The password check runs between the two steps; it is the only part that needs no database
    // access.
    return complete_sign_in(pending, check_password(pending, password));
}

tl::expected<std::string, AuthFailure> Accounts::check_sign_up(std::string_view email_text,
                                                               std::string_view password) {
    // Applies the same rules as create, mapped to wire failures, and returns the normalised
    // address for the hash and complete steps. The WeakPassword text states the same 6-character
    // minimum.
    std::string email = normalise_email(email_text);
    if (!looks_like_email(email)) return tl::unexpected(AuthFailure::InvalidEmail);
    if (password.size() < minimum_password_length) return tl::unexpected(AuthFailure::WeakPassword);
    auto existing = find_by_email(email);
    if (!existing) return tl::unexpected(AuthFailure::Internal);
    if (*existing) return tl::unexpected(AuthFailure::EmailExists);
    auto taken = folder_taken_by(email);
    if (!taken) return tl::unexpected(AuthFailure::Internal);
    if (*taken) return tl::unexpected(AuthFailure::EmailExists);
    return email;
}

tl::expected<SignInResult, AuthFailure> Accounts::complete_sign_up(
    const std::string& email, const std::string& password_hash) {
    // Checked again: another sign-up may have taken the address meanwhile.
    auto checked = find_by_email(email);
    if (!checked) return tl::unexpected(AuthFailure::Internal);
    if (*checked) return tl::unexpected(AuthFailure::EmailExists);
    auto taken = folder_taken_by(email);
    if (!taken) return tl::unexpected(AuthFailure::Internal);
    if (*taken) return tl::unexpected(AuthFailure::EmailExists);
    // Self sign-ups start unverified, with no display name and no claims.
    auto created = insert(email, password_hash, "", false, nlohmann::json::object());
    if (!created) return tl::unexpected(AuthFailure::Internal);
    return issue_session(std::move(*created));
}

tl::expected<SignInResult, AuthFailure> Accounts::sign_up(std::string_view email_text,
                                                          std::string_view password) {
    auto email = TRY(check_sign_up(email_text, password));
    // Hashing happens between the check and the completion, which is why completion checks again.
    auto hash = hash_password(password);
    if (!hash) return tl::unexpected(AuthFailure::Internal);
    return complete_sign_up(email, *hash);
}

tl::expected<SignInResult, AuthFailure> Accounts::refresh(std::string_view refresh_token) {
    auto statement = database_->prepare(
        "SELECT uid, auth_time, revoked FROM auth_refresh_tokens WHERE token_hash = ?");
    if (!statement) return tl::unexpected(AuthFailure::Internal);
    statement->bind(1, hash_refresh_token(refresh_token));
    auto row = statement->step();
    // A step error answers Internal, while an unknown token answers InvalidRefreshToken.
    if (!row) return tl::unexpected(AuthFailure::Internal);
    if (!*row) return tl::unexpected(AuthFailure::InvalidRefreshToken);
    const std::string uid = statement->column_text(0);
    const std::int64_t auth_time = statement->column_int64(1);
    const bool revoked = statement->column_int64(2) != 0;
    auto account = find_by_uid(uid);
    if (!account) return tl::unexpected(AuthFailure::Internal);
    if (!*account) return tl::unexpected(AuthFailure::UserNotFound);
    // Disabled first: the client then tells its user why, rather than asking for a new sign-in.
    if ((*account)->disabled) return tl::unexpected(AuthFailure::UserDisabled);
    if (revoked) return tl::unexpected(AuthFailure::TokenExpired);
    SignInResult result;
    // The new ID token keeps the auth_time stored at sign-in, not the current time. The same
    // refresh token is returned unchanged.
    result.id_token = make_id_token(**account, auth_time);
    result.refresh_token = std::string(refresh_token);
    result.expires_in = id_token_lifetime_seconds;
    result.account = std::move(**account);
    return result;
}

tl::expected<void, std::string> Accounts::request_password_reset(std::string_view email_text) {
    auto found = TRY(find_by_email(email_text));
    // An unknown address succeeds without queuing anything, so the result does not reveal whether
    // an account exists.
    if (!found) return {};
    return database_->execute(
        "INSERT INTO auth_outbox (created_at_ms, kind, email) VALUES (?, 'PASSWORD_RESET', ?)",
        now_ms_(), found->email);
}

tl::expected<std::vector<OutboxMessage>, std::string> Accounts::outbox() {
    auto statement =
        TRY(database_->prepare("SELECT id, created_at_ms, kind, email FROM auth_outbox ORDER BY id"));
    std::vector<OutboxMessage> messages;
    while (true) {
        auto row = TRY(statement.step());
        if (!row) break;
        messages.push_back(OutboxMessage{statement.column_int64(0), statement.column_int64(1),
                                         statement.column_text(2), statement.column_text(3)});
    }
    return messages;
}

}  // namespace lc::auth
