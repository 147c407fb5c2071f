/*
 * Checks that content_security_policy turns a PolicySources into directives that each list exactly
 * the expected sources. It also checks that a local cloud origin is added where the page fetches
 * from it, and that normalise_origin and parse_command_line let only a bare origin reach the
 * policy. The helpers directives and words split the policy text back into directive names and
 * source tokens, so assertions compare whole lists instead of substrings. cloud_sources gives each
 * host field it sets a distinct value, which keeps every directive's expected order readable.
 */
#include "security_policy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "build_settings.hpp"
#include "host_context.hpp"

namespace tovra {
namespace {

// Splits on ';' and keys each part by its first word, with the text after the following space as
// the value: " img-src 'self' data:" gives key img-src and value "'self' data:". A repeated
// directive keeps its last value, and one with no sources maps to an empty string.
std::map<std::string, std::string> directives(const std::string& policy) {
    std::map<std::string, std::string> result;
    std::stringstream stream(policy);
    for (std::string part; std::getline(stream, part, ';');) {
        auto begin = part.find_first_not_of(' ');
        auto space = part.find(' ', begin);
        result[part.substr(begin, space - begin)] =
            space == std::string::npos ? "" : part.substr(space + 1);
    }
    return result;
}

// Sets eighteen host fields, each to its own value, so a source that lands in the wrong directive
// or out of order changes the compared text.
PolicySources cloud_sources() {
    PolicySources s;
    s.maps_hosts = "https://maps.googleapis.com https://maps.gstatic.com";
    s.stripe_script_host = "https://js.stripe.com";
    s.stripe_hooks_host = "https://hooks.stripe.com";
    s.stripe_api_hosts = "https://api.stripe.com https://m.stripe.network https://q.stripe.com";
    s.cloud_storage_host = "https://storage.googleapis.com";
    s.firebase_storage_host = "https://firebasestorage.googleapis.com";
    s.openfreemap_host = "https://tiles.openfreemap.org";
    s.google_wildcard_hosts = "https://*.googleapis.com https://*.gstatic.com";
    s.fonts_style_host = "https://fonts.googleapis.com";
    s.fonts_file_host = "https://fonts.gstatic.com";
    s.firebase_auth_hosts =
        "https://identitytoolkit.googleapis.com https://securetoken.googleapis.com";
    s.firestore_host = "https://firestore.googleapis.com";
    s.installations_host = "https://firebaseinstallations.googleapis.com";
    s.google_apis_host = "https://www.googleapis.com";
    s.company_api_host = "https://us-central1-example.cloudfunctions.net";
    s.geoapify_host = "https://api.geoapify.com";
    s.nyc_open_data_host = "https://data.cityofnewyork.us";
    s.qr_host = "https://qr.example.com";
    return s;
}

// Compares each directive's full text, order included. The maps hosts appear in script-src,
// img-src and connect-src, the hooks host only in frame-src, and frame-src is the one directive
// here without 'self'.
TEST(SecurityPolicy, CloudProfileNamesEverySourceByKind) {
    auto policy = directives(content_security_policy(cloud_sources()));
    EXPECT_EQ(policy["default-src"], "'self'");
    EXPECT_EQ(policy["script-src"],
              "'self' https://maps.googleapis.com https://maps.gstatic.com https://js.stripe.com");
    EXPECT_EQ(policy["img-src"],
              "'self' data: blob: https://storage.googleapis.com "
              "https://firebasestorage.googleapis.com https://tiles.openfreemap.org "
              "https://maps.googleapis.com https://maps.gstatic.com https://*.googleapis.com "
              "https://*.gstatic.com https://qr.example.com");
    EXPECT_EQ(policy["style-src"], "'self' 'unsafe-inline' https://fonts.googleapis.com");
    EXPECT_EQ(policy["font-src"], "'self' data: https://fonts.gstatic.com");
    EXPECT_EQ(policy["frame-src"], "https://js.stripe.com https://hooks.stripe.com");
    EXPECT_EQ(policy["worker-src"], "'self' blob:");
    EXPECT_EQ(policy["connect-src"],
              "'self' https://identitytoolkit.googleapis.com https://securetoken.googleapis.com "
              "https://firestore.googleapis.com https://firebaseinstallations.googleapis.com "
              "https://www.googleapis.com https://firebasestorage.googleapis.com "
              "https://us-central1-example.cloudfunctions.net https://tiles.openfreemap.org "
              "https://api.geoapify.com https://maps.googleapis.com https://maps.gstatic.com "
              "https://api.stripe.com https://m.stripe.network https://q.stripe.com "
              "https://data.cityofnewyork.us");
    // Eight keys means the policy holds no directive beyond those compared above.
    EXPECT_EQ(policy.size(), 8u);
}

// Splits into whitespace tokens, so a membership check matches a whole source and not the origin
// inside a script path that begins with it.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream stream(text);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

TEST(SecurityPolicy, LocalProfileAdmitsTheLocalCloudWhereThePageReachesIt) {
    auto sources = cloud_sources();
    // With local_cloud set, the origin joins five directives as a bare source, while script-src
    // gets it only joined to each of local_script_paths.
    sources.local_cloud = "http://127.0.0.1:43127";
    sources.local_script_paths = "/maps/api/js /v3/";
    auto policy = directives(content_security_policy(sources));
    for (auto kind : {"img-src", "style-src", "font-src", "frame-src", "connect-src"}) {
        auto sources_of_kind = words(policy[kind]);
        EXPECT_NE(
            std::find(sources_of_kind.begin(), sources_of_kind.end(), "http://127.0.0.1:43127"),
            sources_of_kind.end())
            << kind;
    }
    // Uploads come from the same origin: scripts only from the stand-in paths.
    EXPECT_EQ(policy["script-src"],
              "'self' https://maps.googleapis.com https://maps.gstatic.com https://js.stripe.com "
              "http://127.0.0.1:43127/maps/api/js http://127.0.0.1:43127/v3/");
    // A doubled space is skipped, and a path lacking the leading slash or holding ';' is dropped
    // without refusing the rest, so the result equals the clean list.
    sources.local_script_paths = "/maps/api/js  maps/x /a;b /v3/";
    EXPECT_EQ(directives(content_security_policy(sources))["script-src"],
              "'self' https://maps.googleapis.com https://maps.gstatic.com https://js.stripe.com "
              "http://127.0.0.1:43127/maps/api/js http://127.0.0.1:43127/v3/");
    // Without a local origin the paths have nothing to attach to, so script-src falls back to the
    // cloud profile even though local_script_paths is still set.
    sources.local_cloud.clear();
    EXPECT_EQ(directives(content_security_policy(sources))["script-src"],
              "'self' https://maps.googleapis.com https://maps.gstatic.com https://js.stripe.com");
    // These checks still read the first policy: adding the local origin leaves default-src and
    // worker-src as in the cloud profile.
    EXPECT_EQ(policy["default-src"], "'self'");
    EXPECT_EQ(policy["worker-src"], "'self' blob:");
}

TEST(LocalCloudAddress, OnlyPlainOriginsReachThePolicy) {
    struct Case {
        std::string_view given, expected;  // expected empty: refused
    };
    // Accepted: scheme http or https, a host (a bracketed IPv6 one included) and an optional port,
    // with a trailing slash dropped. Refused: a path, a ';' that could open a new directive,
    // another scheme, an empty host or port, and a port out of range.
    for (auto [given, expected] : std::initializer_list<Case>{
             {"http://127.0.0.1:5001", "http://127.0.0.1:5001"},
             {"http://127.0.0.1:5001/", "http://127.0.0.1:5001"},
             {"http://localhost", "http://localhost"},
             {"http://[::1]:8080", "http://[::1]:8080"},
             {"https://cloud.example.com", "https://cloud.example.com"},
             {"http://127.0.0.1:5001; script-src *", ""},
             {"http://127.0.0.1:5001/path", ""},
             {"ftp://127.0.0.1", ""},
             {"http://", ""},
             {"http://host:", ""},
             {"http://host:99999999", ""},
             {"javascript:alert(1)", ""},
         }) {
        auto origin = normalise_origin(given);
        // value_or("") makes a refusal compare equal to an empty expected string, which is why the
        // table marks refusals with empty.
        EXPECT_EQ(origin.value_or(""), expected) << given;
    }
}

}  // namespace
}  // namespace tovra

namespace tovra {
namespace {

TEST(CommandLine, LocalCloudMovesThePolicyAndTheLocalUpdateFeed) {
    // parse_command_line is only asserted in the local build profile; in any other profile the
    // test is skipped.
    if (!build::local_profile) GTEST_SKIP() << "the flags exist in the local profile only";
    auto options = parse_command_line({"--automation", "--local-cloud", "http://127.0.0.1:43127/"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->automation, platform::Automation::On);
    EXPECT_EQ(options->local_cloud, "http://127.0.0.1:43127");
    // The update feed follows the local cloud: its normalised origin plus
    // /__tovra/updates/latest.json.
    EXPECT_EQ(options->update_endpoint, "http://127.0.0.1:43127/__tovra/updates/latest.json");

    auto feed = parse_command_line({"--update-endpoint=http://127.0.0.1:8000/latest.json"});
    ASSERT_TRUE(feed) << feed.error();
    EXPECT_EQ(feed->automation, platform::Automation::Off);
    EXPECT_EQ(feed->local_cloud, "http://127.0.0.1:5001");
    EXPECT_EQ(feed->update_endpoint, "http://127.0.0.1:8000/latest.json");

    // Refused: an update endpoint over plain http on a non-loopback host, a local cloud carrying
    // an extra directive, and a flag with no value.
    EXPECT_FALSE(
        parse_command_line({"--update-endpoint", "http://updates.example.com/latest.json"}));
    EXPECT_FALSE(parse_command_line({"--local-cloud", "http://127.0.0.1:5001; script-src *"}));
    EXPECT_FALSE(parse_command_line({"--local-cloud"}));
}

}  // namespace
}  // namespace tovra
