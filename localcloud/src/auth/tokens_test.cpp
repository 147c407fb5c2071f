/*
 * Tests tokens.hpp: a sign-and-verify round trip under a fixed clock, a table of refused tokens
 * with the expected TokenError, key persistence on disk, and Authorization header parsing. Each
 * test uses a freshly generated key, so the tests are independent of one another.
 */
#include "auth/tokens.hpp"

#include <gtest/gtest.h>

#include "auth/base64url.hpp"

namespace lc::auth {
namespace {

// One fixed instant is shared by the payload timestamps and the verifier's clock, so exp (now +
// 3600) and iat (now - 10) pass on every run.
constexpr std::int64_t now = 1'800'000'000;

// Builds claims that pass every check for the given project; iss and aud both derive from it, so
// the default matches the Fixture's verifier.
nlohmann::json payload(std::string project = "tovra-local") {
    return {{"iss", issuer_for(project)}, {"aud", project},         {"sub", "uid-1"},
            {"user_id", "uid-1"},          {"auth_time", now - 10}, {"iat", now - 10},
            {"exp", now + 3600},           {"email", "a@b.c"},      {"email_verified", true},
            {"role", "company-admin"}};
}

struct Fixture {
    SigningKey key = SigningKey::generate();
    TokenVerifier verifier{key.public_key(), "tovra-local", [] { return now; }};
};

TEST(IdToken, AValidTokenYieldsItsAccountAndClaims) {
    Fixture f;
    auto principal = f.verifier.verify_id_token(f.key.sign(payload()));
    ASSERT_TRUE(principal);
    EXPECT_EQ(principal->uid, "uid-1");
    EXPECT_EQ(principal->email, "a@b.c");
    EXPECT_TRUE(principal->email_verified);
    EXPECT_EQ(principal->claims["role"], "company-admin");
}

TEST(IdToken, RefusesEveryTokenItDidNotIssueForThisProjectAndTime) {
    Fixture f;
    // Signs a copy of the valid payload after one change, so each case differs from a passing
    // token in a single claim.
    auto with = [&](auto change) {
        auto p = payload();
        change(p);
        return f.key.sign(p);
    };
    std::string good = f.key.sign(payload());
    auto dot = good.find('.');
    auto second = good.find('.', dot + 1);
    // The alg "none" header with the good payload and an empty signature; the alg check precedes
    // the signature check, so UnsupportedAlgorithm is expected.
    std::string unsigned_token =
        base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." + good.substr(dot + 1, second - dot - 1) + ".";
    auto forged_payload = payload();
    forged_payload["sub"] = "someone-else";
    // Keeps the original header and signature but swaps in a payload naming another subject; the
    // signature no longer matches the signed text.
    std::string tampered = good.substr(0, dot) + "." + base64url_encode(forged_payload.dump()) + good.substr(second);
    // Passes every claim check but is signed by a different key, so only the signature check can
    // refuse it.
    std::string foreign = SigningKey::generate().sign(payload());

    struct Case {
        std::string name;
        std::string token;
        TokenError expected;
    };
    for (const auto& [name, token, expected] : std::vector<Case>{
             {"expired", with([](auto& p) { p["exp"] = now - 1; }), TokenError::Expired},
             {"no expiry", with([](auto& p) { p.erase("exp"); }), TokenError::Expired},
             {"issued in the future", with([](auto& p) { p["iat"] = now + 3600; }), TokenError::NotYetValid},
             {"other audience", with([](auto& p) { p["aud"] = "other-project"; }), TokenError::WrongAudience},
             {"other issuer", with([](auto& p) { p["iss"] = "https://evil.example"; }), TokenError::WrongIssuer},
             {"no subject", with([](auto& p) { p.erase("sub"); }), TokenError::MissingSubject},
             {"alg none", unsigned_token, TokenError::UnsupportedAlgorithm},
             {"tampered payload", tampered, TokenError::BadSignature},
             {"foreign key", foreign, TokenError::BadSignature},
             {"two parts", good.substr(0, second), TokenError::Malformed},
             {"garbage", "a.b.c", TokenError::Malformed},
             {"empty", "", TokenError::Malformed},
         }) {
        auto result = f.verifier.verify_id_token(token);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error(), expected) << name;
    }
}

TEST(SigningKey, IsCreatedOnceWithPrivatePermissionsAndReloaded) {
    // A random suffix keeps parallel or repeated runs from sharing a key directory.
    auto dir = std::filesystem::temp_directory_path() / ("tovra-keys-" + random_token(6));
    auto first = SigningKey::load_or_create(dir / "keys");
    ASSERT_TRUE(first) << first.error();
    auto again = SigningKey::load_or_create(dir / "keys");
    ASSERT_TRUE(again);
    // Equal public keys show that the second call loaded the stored key rather than creating a new
    // one.
    EXPECT_EQ(first->public_key(), again->public_key());
    auto perms = std::filesystem::status(dir / "keys/id-token.ed25519").permissions();
    // Only owner read and write (0600) may remain after masking with perms::all.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Truncating to 10 bytes makes the read in load_or_create come up short, so loading must fail.
    std::filesystem::resize_file(dir / "keys/id-token.ed25519", 10);
    EXPECT_FALSE(SigningKey::load_or_create(dir / "keys"));
    std::filesystem::remove_all(dir);
}

TEST(AuthorizationHeader, TakesTheTokenOfTheNamedSchemeOnly) {
    struct Case {
        std::string_view header, scheme;
        std::optional<std::string_view> expected;
    };
    for (const auto& [header, scheme, expected] : std::initializer_list<Case>{
             {"Bearer abc", "Bearer", "abc"},
             {"bearer  abc ", "Bearer", "abc"},
             {"Firebase abc", "Firebase", "abc"},
             {"Firebase abc", "Bearer", std::nullopt},
             {"Bearer", "Bearer", std::nullopt},
             {"Bearer ", "Bearer", std::nullopt},
             {"Bearerabc", "Bearer", std::nullopt},
         }) {
        EXPECT_EQ(token_from_authorization(header, scheme), expected) << header;
    }
}

}  // namespace
}  // namespace lc::auth
