/*
 * Runs Accounts against an in-memory SQLite database, a freshly generated signing key and a clock
 * that the tests move by hand. The fixture opens Accounts with a lambda that reads clock_ms_, so a
 * test can step past a lockout by adding to that field instead of sleeping. It then creates one
 * verified admin account with custom claims, which most tests sign in as. ID tokens are checked
 * with a TokenVerifier built from the same key's public half and project id, so they are verified
 * the way a client's would be.
 */
#include "auth/accounts.hpp"

#include <gtest/gtest.h>

#include "auth/passwords.hpp"

namespace lc::auth {
namespace {

class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this and reads clock_ms_ on every call, so a later change to
        // clock_ms_ also moves the time Accounts sees.
        auto opened = Accounts::open(database_, &key_, "tovra-local", [this] { return clock_ms_; });
        ASSERT_TRUE(opened) << opened.error();
        accounts_.emplace(std::move(*opened));
        // The address is given with capitals and a trailing space, but later tests sign in with
        // the lower-case, trimmed form, so they depend on create normalising it.
        auto created = accounts_->create("Admin@Tovra.Local ", "correct horse", "Admin", true,
                                         {{"role", "company-admin"}, {"code", "TV-1"}});
        ASSERT_TRUE(created) << created.error();
        admin_ = *created;
    }
    // Each test gets its own private database, and value() throws if it cannot be opened, which
    // fails the test.
    store::Database database_ = store::Database::open(":memory:").value();
    SigningKey key_ = SigningKey::generate();
    // A fixed start time in milliseconds; tests only ever add to it.
    std::int64_t clock_ms_ = 1'800'000'000'000;
    std::optional<Accounts> accounts_;
    Account admin_;
};

TEST(Passwords, HashesWithArgon2idAndVerifies) {
    auto hash = hash_password("s3cret!").value();
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("s3cret!"), std::string::npos);
    EXPECT_TRUE(verify_password(hash, "s3cret!"));
    EXPECT_FALSE(verify_password(hash, "s3cret"));
    // A string that is not a hash simply fails to verify; nothing is thrown.
    EXPECT_FALSE(verify_password("not a hash", "s3cret!"));
}

TEST_F(AccountsTest, SignInIssuesATokenWithTheCustomClaims) {
    auto session = accounts_->sign_in("admin@tovra.local", "correct horse");
    ASSERT_TRUE(session);
    // The verifier takes seconds, so the millisecond clock is divided by 1000 to match the token's
    // iat and exp.
    TokenVerifier verifier(key_.public_key(), "tovra-local", [this] { return clock_ms_ / 1000; });
    auto principal = verifier.verify_id_token(session->id_token).value();
    EXPECT_EQ(principal.uid, admin_.uid);
    EXPECT_EQ(principal.email, "admin@tovra.local");
    // Custom claims appear at the top level of the token, beside the firebase object that names
    // the provider.
    EXPECT_EQ(principal.claims["role"], "company-admin");
    EXPECT_EQ(principal.claims["code"], "TV-1");
    EXPECT_EQ(principal.claims["firebase"]["sign_in_provider"], "password");
}

TEST_F(AccountsTest, WrongPasswordAndUnknownAccountLookAlike) {
    EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "wrong").error(), AuthFailure::InvalidLoginCredentials);
    // An unknown address gets the same code as a wrong password, while a malformed address is
    // refused earlier with InvalidEmail.
    EXPECT_EQ(accounts_->sign_in("nobody@tovra.local", "wrong").error(), AuthFailure::InvalidLoginCredentials);
    EXPECT_EQ(accounts_->sign_in("not an address", "x").error(), AuthFailure::InvalidEmail);
}

// With an empty client, five wrong passwords (max_failures) lock the address, and the right
// password then gets TooManyAttempts. Moving the clock forward by lockout_ms + 1, which is 300001
// ms, lets it sign in again.
TEST_F(AccountsTest, RepeatedFailuresLockTheAccountForAWhile) {
    for (int i = 0; i < Accounts::max_failures; ++i) {
        EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "wrong").error(), AuthFailure::InvalidLoginCredentials);
    }
    EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "correct horse").error(), AuthFailure::TooManyAttempts);
    clock_ms_ += Accounts::lockout_ms + 1;
    EXPECT_TRUE(accounts_->sign_in("admin@tovra.local", "correct horse"));
}

TEST_F(AccountsTest, RefreshKeepsWorkingUntilThePasswordChanges) {
    auto session = accounts_->sign_in("admin@tovra.local", "correct horse").value();
    // The claims change after sign-in, and refresh still returns the new activeRole, so it reads
    // the account as it is now, not as it was when the refresh token was issued.
    ASSERT_TRUE(accounts_->set_claims(admin_.uid, {{"role", "company-admin"}, {"activeRole", "driver"}}));
    auto refreshed = accounts_->refresh(session.refresh_token);
    ASSERT_TRUE(refreshed);
    EXPECT_NE(refreshed->id_token.find('.'), std::string::npos);
    EXPECT_EQ(refreshed->account.custom_claims["activeRole"], "driver");
    // A token that was never issued gets InvalidRefreshToken, while one revoked by set_password
    // gets TokenExpired, so the two codes stay distinct.
    EXPECT_EQ(accounts_->refresh("never-issued").error(), AuthFailure::InvalidRefreshToken);
    ASSERT_TRUE(accounts_->set_password(admin_.uid, "battery staple"));
    EXPECT_EQ(accounts_->refresh(session.refresh_token).error(), AuthFailure::TokenExpired);
    EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "correct horse").error(), AuthFailure::InvalidLoginCredentials);
    EXPECT_TRUE(accounts_->sign_in("admin@tovra.local", "battery staple"));
}

// A reserved claim ("sub"), a claims value that is not an object, and an address that differs only
// in case are all refused. With a six-character password, sign-up reports EmailExists rather than
// WeakPassword.
TEST_F(AccountsTest, RefusesReservedClaimsDuplicatesAndWeakPasswords) {
    EXPECT_FALSE(accounts_->set_claims(admin_.uid, {{"sub", "someone-else"}}));
    EXPECT_FALSE(accounts_->set_claims(admin_.uid, nlohmann::json::array()));
    EXPECT_FALSE(accounts_->create("ADMIN@tovra.local", "another one", "", false, nlohmann::json::object()));
    EXPECT_EQ(accounts_->sign_up("new@tovra.local", "123").error(), AuthFailure::WeakPassword);
    EXPECT_EQ(accounts_->sign_up("admin@tovra.local", "123456").error(), AuthFailure::EmailExists);
}

TEST_F(AccountsTest, OutboxRecordsResetsOfExistingAccountsOnly) {
    // A padded, capitalised address still finds the account; the unknown address also returns
    // success but records nothing, which leaves one message holding the normalised address.
    ASSERT_TRUE(accounts_->request_password_reset(" ADMIN@tovra.local"));
    ASSERT_TRUE(accounts_->request_password_reset("nobody@tovra.local"));
    auto outbox = accounts_->outbox().value();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].email, "admin@tovra.local");
    EXPECT_EQ(outbox[0].kind, "PASSWORD_RESET");
}

// Failures are counted for each pair of address and client, so the empty client can be locked
// while a named origin still signs in. Five failures from that origin then lock it as well.
TEST_F(AccountsTest, FailuresFromOneClientDoNotLockTheOwnerOutElsewhere) {
    // A stranger (here a local program, no origin) exhausts the attempts for the address...
    for (int i = 0; i < Accounts::max_failures; ++i) {
        EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "guess", "").error(),
                  AuthFailure::InvalidLoginCredentials);
    }
    EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "correct horse", "").error(),
              AuthFailure::TooManyAttempts);
    // ...yet the owner's window still signs in, and its own failures are counted on their own.
    EXPECT_TRUE(accounts_->sign_in("admin@tovra.local", "correct horse", "app://localhost"));
    for (int i = 0; i < Accounts::max_failures; ++i) {
        (void)accounts_->sign_in("admin@tovra.local", "typo", "app://localhost");
    }
    EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "correct horse", "app://localhost").error(),
              AuthFailure::TooManyAttempts);
}

// The verifier gets an account check backed by is_disabled_or_gone, so an ID token issued before
// disabling is refused afterwards. The same token is accepted again once the account is enabled,
// because the clock has not moved past its exp.
TEST_F(AccountsTest, ADisabledAccountCannotSignInRefreshOrUseItsTokens) {
    auto session = accounts_->sign_in("admin@tovra.local", "correct horse").value();
    TokenVerifier verifier(key_.public_key(), "tovra-local", [this] { return clock_ms_ / 1000; });
    verifier.set_account_check(
        [this](std::string_view uid) { return accounts_->is_disabled_or_gone(uid); });
    ASSERT_TRUE(verifier.verify_id_token(session.id_token));

    ASSERT_TRUE(accounts_->set_disabled(admin_.uid, true));
    EXPECT_EQ(verifier.verify_id_token(session.id_token).error(), TokenError::AccountDisabled);
    EXPECT_EQ(accounts_->sign_in("admin@tovra.local", "correct horse").error(),
              AuthFailure::UserDisabled);
    EXPECT_FALSE(accounts_->refresh(session.refresh_token));

    ASSERT_TRUE(accounts_->set_disabled(admin_.uid, false));
    EXPECT_TRUE(verifier.verify_id_token(session.id_token));
    // The refresh tokens of the disabled time stay dead; a new sign-in works.
    EXPECT_EQ(accounts_->refresh(session.refresh_token).error(), AuthFailure::TokenExpired);
    EXPECT_TRUE(accounts_->sign_in("admin@tovra.local", "correct horse"));
    // A correctly signed token for a uid with no account is also refused as AccountDisabled,
    // because is_disabled_or_gone covers missing accounts too.
    EXPECT_TRUE(verifier
                    .verify_id_token(key_.sign({{"iss", issuer_for("tovra-local")},
                                                {"aud", "tovra-local"},
                                                {"sub", "deleted-uid"},
                                                {"iat", clock_ms_ / 1000},
                                                {"exp", clock_ms_ / 1000 + 60}}))
                    .error() == TokenError::AccountDisabled);
}

// "A/B" lower-cases to "a/b" and folds "/" to "-", which gives the folder of the existing "a-b"
// account, and the error names that account. The test expects a backslash to collide in the same
// way, while "a.b" keeps its own folder and is allowed.
TEST_F(AccountsTest, RefusesAddressesWhoseStorageFolderAnotherAccountHas) {
    ASSERT_TRUE(
        accounts_->create("a-b@tovra.local", "password1", "", false, nlohmann::json::object()));
    // "a/b@..." folds to the folder "a-b@...", which is taken.
    const auto folded =
        accounts_->create("A/B@tovra.local", "password1", "", false, nlohmann::json::object());
    ASSERT_FALSE(folded);
    EXPECT_NE(folded.error().find("a-b@tovra.local"), std::string::npos) << folded.error();
    EXPECT_EQ(accounts_->sign_up("a\\b@tovra.local", "password1").error(),
              AuthFailure::EmailExists);
    EXPECT_TRUE(
        accounts_->create("a.b@tovra.local", "password1", "", false, nlohmann::json::object()));
}

}  // namespace
}  // namespace lc::auth
