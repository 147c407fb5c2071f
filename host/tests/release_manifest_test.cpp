/*
 * Tests how an update is offered: semantic version comparison, parsing of the release manifest
 * JSON, the choice of this platform's build, and the rule for update addresses. The manifest is
 * parsed first, and each malformed field yields a readable message. select_update then returns an
 * error when a newer release lacks this platform, an empty optional when nothing newer exists, and
 * otherwise an offer with version, current version, date, notes, URL and signature.
 */
#include "update/release_manifest.hpp"

#include <gtest/gtest.h>

#include "update/http_fetch.hpp"
#include "update/version.hpp"

namespace tovra::update {
namespace {

TEST(Version, OnlyAStrictlyNewerReleaseIsOffered) {
    struct Case {
        std::string_view candidate;
        bool newer;
    };
    // Candidates are compared against 0.1.12. A leading v is accepted, build metadata is ignored,
    // and numeric parts compare as numbers. Anything other than three numeric parts without
    // leading zeros, with an optional pre-release, is never newer.
    for (auto [candidate, newer] : std::initializer_list<Case>{
             {"0.1.13", true},
             {"v0.1.13", true},
             {"0.2.0", true},
             {"1.0.0", true},
             {"0.1.12", false},  // the running version
             {"0.1.12+build.7", false},
             {"0.1.11", false},
             {"0.1.13-beta.1", true},
             {"0.1.12-rc.1", false},  // a pre-release of the running version is older
             {"0.1.9", false},        // numeric, not text, comparison
             {"0.1.100", true},
             {"0.1", false},
             {"0.01.13", false},
             {"banana", false},
             {"", false},
         }) {
        EXPECT_EQ(is_newer_version(candidate, "0.1.12"), newer) << candidate;
    }
}

TEST(Version, PreReleasesOrderAsSemanticVersioningSays) {
    const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                               "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
    // Checks every adjacent pair in both directions, so each entry is strictly newer than the one
    // before it and never older.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_TRUE(is_newer_version(ascending[i + 1], ascending[i])) << ascending[i + 1];
        EXPECT_FALSE(is_newer_version(ascending[i], ascending[i + 1])) << ascending[i];
    }
}

// The signature fields pass through to the offer unchanged.
constexpr std::string_view manifest_text = R"({
  "version": "0.1.13",
  "notes": "Faster reservations list",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://updates.example.com/tovra-company-0.1.13-linux-x86_64.run", "signature": "c2ln"},
    "windows-x86_64": {"url": "https://updates.example.com/setup.exe", "signature": "d2lu"}
  }
})";

TEST(ReleaseManifest, OffersTheBuildForThisPlatform) {
    auto manifest = parse_release_manifest(manifest_text);
    ASSERT_TRUE(manifest) << manifest.error();
    // The result is an expected holding an optional: the error carries a message, and the optional
    // is empty when no newer release exists.
    auto offer = select_update(*manifest, "0.1.12", "linux-x86_64");
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(offer->has_value());
    EXPECT_EQ((*offer)->version, "0.1.13");
    EXPECT_EQ((*offer)->current_version, "0.1.12");
    EXPECT_EQ((*offer)->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ((*offer)->notes, "Faster reservations list");
    EXPECT_EQ((*offer)->release.url,
              "https://updates.example.com/tovra-company-0.1.13-linux-x86_64.run");
    EXPECT_EQ((*offer)->release.signature, "c2ln");

    // An equal version is a success that offers nothing.
    auto same = select_update(*manifest, "0.1.13", "linux-x86_64");
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->has_value());
    // A newer release without a build for this platform is an error, not an absence of updates.
    auto other_platform = select_update(*manifest, "0.1.12", "linux-aarch64");
    ASSERT_FALSE(other_platform);
    EXPECT_EQ(other_platform.error(), "Release 0.1.13 has no build for linux-aarch64.");
}

TEST(ReleaseManifest, RefusesMalformedManifestsWithAClearMessage) {
    struct Case {
        std::string_view text, error;
    };
    // Each malformed manifest must be refused with its own exact message.
    for (auto [text, error] : std::initializer_list<Case>{
             {"<html>", "The release manifest is not a JSON object."},
             {R"({"platforms":{}})", "The release manifest has no \"version\"."},
             {R"({"version":13,"platforms":{}})",
              "The release manifest's \"version\" must be text."},
             {R"({"version":"soon","platforms":{}})",
              "The release manifest's version: \"soon\" is not a valid version number."},
             {R"({"version":"1.0.0"})", "The release manifest has no \"platforms\" map."},
             {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x"}}})",
              "The release manifest has no \"signature\" of platform linux-x86_64."},
             {R"({"version":"1.0.0","platforms":{"linux-x86_64":[]}})",
              "The release manifest's platform linux-x86_64 must be an object."},
         }) {
        auto manifest = parse_release_manifest(text);
        ASSERT_FALSE(manifest) << text;
        EXPECT_EQ(manifest.error(), error) << text;
    }
}

TEST(UpdateAddress, HttpsOnlyExceptLoopback) {
    struct Case {
        std::string_view url;
        bool allowed;
    };
    for (auto [url, allowed] : std::initializer_list<Case>{
             {"https://updates.example.com/latest.json", true},
             {"http://127.0.0.1:8000/latest.json", true},
             {"http://localhost:8000/latest.json", true},
             {"http://[::1]:8000/latest.json", true},
             {"http://updates.example.com/latest.json", false},
             {"http://127.0.0.1.example.com/latest.json", false},
             {"file:///etc/passwd", false},
             {"ftp://127.0.0.1/latest.json", false},
             {"not a url", false},
         }) {
        // Only success or failure is compared here, not the error text.
        EXPECT_EQ(check_update_address(url).has_value(), allowed) << url;
    }
}

}  // namespace
}  // namespace tovra::update
