/*
 * Drives the profile endpoints through ApiHarness, as the seeded company, against documents seeded
 * before each test. The tests cover the preflight counts, blocking applications, typed-name
 * deletion and the terms-address checks, both direct and through the endpoint. They also cover the
 * flush of partner copies. The fixture seeds profile p1 with two areas, two dispatchers and a
 * website domain, profile p2 with only a name, and three reservations arranged to hit each
 * counting rule.
 */
#include <gtest/gtest.h>

#include "api/profiles/endpoints.hpp"
#include "api/profiles/terms_url.hpp"
#include "api/resources/resources.hpp"
#include "api/resources/tenant_documents.hpp"
#include "api/testing/api_harness.hpp"

namespace lc::api::profiles {
namespace {

using nlohmann::json;
using test_support::Answer;

const std::string company = "COMPANY1";
const std::string profiles_path = "users/" + company + "/company-profiles/";

// These endpoints and the company resources' table, which carries the flush.
std::vector<Endpoint> profile_and_resource_endpoints() {
    // The resource endpoints are appended because the flush-update route is in their table, not in
    // this module's.
    auto all = endpoints();
    for (auto& endpoint : resources::endpoints()) all.push_back(std::move(endpoint));
    return all;
}

class ProfilesTest : public test_support::ApiHarness {
  protected:
    ProfilesTest() : ApiHarness(profile_and_resource_endpoints()) {}

    void SetUp() override {
        // This three-point ring is stored under key "0" as the shape of each seeded area.
        const json ring = {{{"lat", 40.7}, {"lng", -74.0}},
                           {{"lat", 40.8}, {"lng", -74.0}},
                           {{"lat", 40.8}, {"lng", -73.9}}};
        // r1 belongs to p1 by id with dispatcher d1, and r2 belongs to p1 through an embedded
        // object with dispatcher d9. r3 belongs to p2. Both p1 reservations come from booker B1.
        seed({{profiles_path + "p1",
               {{"name", "Hudson Crown"},
                {"serviceTypes", {"s1", "s2"}},
                {"vehicleTypes", {{{"id", "v1"}}}},
                {"merchantAccount", "m1"},
                {"dispatchers", {"d1", "d2"}},
                {"webwidget", {{"websiteDomain", " hudson.example "}}}}},
              {profiles_path + "p1/areas/a1", {{"name", "Manhattan"}, {"paths", {{"0", ring}}}}},
              {profiles_path + "p1/areas/a2", {{"name", "Queens"}, {"paths", {{"0", ring}}}}},
              {profiles_path + "p2", {{"name", "Liberty"}}},
              {"users/" + company + "/reservations/r1",
               {{"companyProfileId", "p1"},
                {"dispatcher", "d1"},
                {"autoBookingRequest", {{"requestedByBookerUid", "B1"}}}}},
              {"users/" + company + "/reservations/r2",
               {{"companyProfile", {{"id", "p1"}}},
                {"dispatcher", "d9"},
                {"autoBookingRequest", {{"requestedByBookerUid", "B1"}}}}},
              {"users/" + company + "/reservations/r3",
               {{"companyProfileId", "p2"}, {"dispatcher", "d1"}}}});
    }

    Answer call(const std::string& method, const std::string& path, const json& body) {
        // Every request is sent as the company, so the handlers read the company's own tenant.
        return send(api_request(method, path, body), company);
    }
    Answer preflight(const std::string& profile) {
        return call("POST", "company-profiles/delete-preflight",
                    {{"uid", company}, {"companyProfileId", profile}});
    }
    Answer remove(const std::string& profile, const json& name) {
        json body = {{"uid", company}, {"companyProfileId", profile}};
        // A null name leaves confirmationName out of the body, which exercises the missing-member
        // path.
        if (!name.is_null()) body["confirmationName"] = name;
        return call("POST", "company-profiles/delete", body);
    }
    void apply(const std::string& profile, const std::string& status) {
        // The document id combines profile and status, so each case writes its own application,
        // which the loop deletes before the next case.
        seed({{"users/" + company + "/commercial-partner-applications/" + profile + "-" + status,
               {{"companyProfileId", profile}, {"status", status}}}});
    }
};

TEST_F(ProfilesTest, PreflightCountsWhatTheProfileTouches) {
    const Answer full = preflight("p1");
    ASSERT_EQ(full.status, 200) << full.body.dump();
    EXPECT_EQ(full.body["canDelete"], true);
    EXPECT_EQ(full.body["companyProfileName"], "Hudson Crown");
    EXPECT_EQ(full.body["blockers"], json::array());
    // Traced from the seed, ownerReservations is 2 (r1 and r2) and dispatcherReservations is 1
    // (only r1's d1 is one of p1's dispatchers). autoBookers is 1 because B1 requested both, and
    // the padded domain comes back trimmed.
    EXPECT_EQ(full.body["impact"],
              json({{"ownerReservations", 2},
                    {"selectedResources",
                     {{"serviceTypes", 2}, {"vehicleTypes", 1}, {"merchantAccounts", 1}}},
                    {"areas", 2},
                    {"dispatcherProfiles", 2},
                    {"dispatcherReservations", 1},
                    {"autoBookers", 1},
                    {"websiteDomain", "hudson.example"}}));

    // p2 has only a name, so it counts r3 alone, has no merchant account or areas, and reports a
    // null domain.
    const Answer bare = preflight("p2");
    ASSERT_EQ(bare.status, 200) << bare.body.dump();
    EXPECT_EQ(bare.body["impact"]["ownerReservations"], 1);
    EXPECT_EQ(bare.body["impact"]["selectedResources"]["merchantAccounts"], 0);
    EXPECT_EQ(bare.body["impact"]["areas"], 0);
    EXPECT_TRUE(bare.body["impact"]["websiteDomain"].is_null());

    EXPECT_EQ(preflight("missing").status, 404);
    // "a/b" is refused as an invalid id with 400, which is distinct from the 404 given for an
    // unknown id.
    EXPECT_EQ(preflight("a/b").status, 400);
}

TEST_F(ProfilesTest, OpenOrApprovedApplicationsBlockTheirProfileOnly) {
    struct Case {
        std::string status;
        bool blocks;
    };
    for (const Case& c :
         {Case{"rejected", false}, Case{"disapproved", false}, Case{"pending_review", true},
          Case{"approved", true}, Case{"resignature_required", true}}) {
        apply("p1", c.status);
        // p2 carries an approved application in every round, so the blocker counts show that only
        // p1's own application is counted.
        apply("p2", "approved");
        const Answer answer = preflight("p1");
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body["canDelete"], !c.blocks) << c.status;
        EXPECT_EQ(answer.body["blockers"].size(), c.blocks ? 1u : 0u) << c.status;
        if (c.blocks) {
            // Even with the correct name, a blocked deletion returns 409 with the preflight's
            // blockers, and the profile document stays.
            const Answer refused = remove("p1", "Hudson Crown");
            EXPECT_EQ(refused.status, 409) << c.status;
            EXPECT_EQ(refused.body["blockers"], answer.body["blockers"]) << c.status;
            EXPECT_NE(engine_->find(profiles_path + "p1"), nullptr) << c.status;
        }
        ASSERT_TRUE(engine_->commit(
            {firestore::delete_write("users/" + company + "/commercial-partner-applications/p1-" +
                                     c.status)},
            firestore::Caller::server_side()));
    }
}

TEST_F(ProfilesTest, DeletionNeedsTheTypedNameAndKeepsReservations) {
    for (const json& wrong :
         {json(nullptr), json(""), json("Hudson"), json("hudson crown"), json(42)}) {
        EXPECT_EQ(remove("p1", wrong).status, 400) << wrong.dump();
    }
    EXPECT_NE(engine_->find(profiles_path + "p1"), nullptr);

    // The padded name matches once trimmed.
    const Answer deleted = remove("p1", "  Hudson Crown ");
    ASSERT_EQ(deleted.status, 200) << deleted.body.dump();
    EXPECT_EQ(deleted.body["websiteDomainSync"],
              json({{"firebaseAuthError", nullptr}, {"databaseError", nullptr}}));
    EXPECT_EQ(engine_->find(profiles_path + "p1"), nullptr);
    EXPECT_TRUE(engine_->list(profiles_path + "p1/areas").empty());
    // All three reservations survive, including the two tied to p1.
    EXPECT_EQ(engine_->list("users/" + company + "/reservations").size(), 3u);
    EXPECT_NE(engine_->find(profiles_path + "p2"), nullptr);
    // A second delete reaches the preflight's not-found case.
    EXPECT_EQ(remove("p1", "Hudson Crown").status, 404);
}

TEST(TermsUrl, WellFormedAddressesAreReachableExceptReservedInvalidHosts) {
    struct Case {
        std::string url;
        int status;  // 0: refused as malformed
    };
    // Hosts ending in the reserved "invalid" label, in any case and with a trailing dot, map to
    // 404, while "notinvalid.example" does not. Port 0, port 99999, a label starting with a
    // hyphen, an empty label and an over-long host are all refused as malformed.
    for (const Case& c :
         {Case{"https://hudson.example/terms", 200}, Case{"http://hudson.example", 200},
          Case{"HTTPS://Hudson.Example:8443/a?b=c#d", 200}, Case{"http://127.0.0.1:5001/x", 200},
          Case{"http://[::1]/x", 200}, Case{"https://terms.hudson.invalid/terms", 404},
          Case{"https://INVALID./", 404}, Case{"https://notinvalid.example", 200}, Case{"", 0},
          Case{"hudson.example/terms", 0}, Case{"ftp://hudson.example", 0},
          Case{"javascript://alert(1)", 0}, Case{"https://", 0},
          Case{"https://hudson example.com", 0}, Case{"https://hudson.example:0/", 0},
          Case{"https://hudson.example:99999/", 0}, Case{"https://-bad.example/", 0},
          Case{"https://a..b/", 0}, Case{"https://" + std::string(3000, 'a') + ".example", 0}}) {
        auto status = terms_url_status(c.url);
        if (c.status == 0) {
            // Failure messages show only the first 60 characters, so the long-host case stays
            // readable.
            EXPECT_FALSE(status) << c.url.substr(0, 60);
        } else {
            ASSERT_TRUE(status) << c.url << ": " << status.error();
            EXPECT_EQ(*status, c.status) << c.url;
        }
    }
}

TEST_F(ProfilesTest, TermsCheckAnswersTheStatusAndRefusesMalformedAddresses) {
    auto check = [&](const json& url) {
        return call("POST", "widget/terms-url/check", {{"url", url}});
    };
    EXPECT_EQ(check("https://hudson.example/terms").body, json({{"status", 200}}));
    // The handler trims the address before classifying it.
    EXPECT_EQ(check(" https://x.invalid ").body, json({{"status", 404}}));
    const Answer malformed = check("hudson.example");
    EXPECT_EQ(malformed.status, 400);
    EXPECT_NE(malformed.body.value("message", "").find("http or https"), std::string::npos);
    // A non-string url fails the required-string check with 400.
    EXPECT_EQ(check(5).status, 400);
}

TEST_F(ProfilesTest, FlushRefreshesPartnerCopiesOfProfilesAndFleet) {
    // car1 carries documents that must not reach the partner. GONE is linked only on the company's
    // side.
    seed({{"users/" + company + "/fleet/car1",
           {{"name", "Escalade"},
            {"mainInfo", {{"plate", "T1"}}},
            {"documents", {{"dmv", {{"storage", "https://files/dmv.pdf"}}}}}}},
          {"users/" + company + "/linked-users/PARTNER", {{"uid", "PARTNER"}}},
          {"users/PARTNER/linked-users/" + company,
           {{"uid", company}, {"readed", true}, {"profiles", json::array()}}},
          // Linked on the company's side only: nothing is created for it.
          {"users/" + company + "/linked-users/GONE", {{"uid", "GONE"}}}});

    // This route comes from the resources table joined in the fixture.
    const Answer flushed = call("PATCH", "users/" + company + "/flush-update", json::object());
    ASSERT_EQ(flushed.status, 200) << flushed.body.dump();
    EXPECT_EQ(flushed.body, json::object());

    const auto* copy = engine_->find("users/PARTNER/linked-users/" + company);
    ASSERT_NE(copy, nullptr);
    const json plain = resources::plain_of_fields(copy->fields);
    // readed survives because the update mask names only profiles and fleet.
    EXPECT_EQ(plain["readed"], true);
    ASSERT_EQ(plain["profiles"].size(), 2u);
    EXPECT_EQ(plain["profiles"][0]["data"]["name"], "Hudson Crown");
    // p1's entry is expected first, with both of its seeded areas in matchedAreas.
    EXPECT_EQ(plain["profiles"][0]["matchedAreas"].size(), 2u);
    ASSERT_EQ(plain["fleet"].size(), 1u);
    EXPECT_EQ(plain["fleet"][0]["mainInfo"]["plate"], "T1");
    EXPECT_FALSE(plain["fleet"][0].contains("documents"));
    // No copy is created for a partner that has no relationship document of its own.
    EXPECT_EQ(engine_->find("users/GONE/linked-users/" + company), nullptr);
}

}  // namespace
}  // namespace lc::api::profiles
