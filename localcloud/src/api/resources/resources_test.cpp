/*
 * Runs the company-resources endpoints end to end. ResourcesApiTest seeds documents straight into
 * the engine as the server, sends each request as a signed-in company (ACME unless told
 * otherwise), and reads the stored documents back to check the result. The tests cover team lists
 * enriched from account profiles, clients with passengers, company profiles with covered areas,
 * merchant secrets, refusals of malformed bodies, and isolation between companies. Each refusal is
 * checked by its status and message, and by the store being left unchanged.
 */
#include "api/resources/resources.hpp"

#include <gtest/gtest.h>

#include "api/resources/tenant_documents.hpp"
#include "api/routes.hpp"
#include "api/testing/api_harness.hpp"
#include "firestore/documents.hpp"
#include "http/parse.hpp"
#include "services.hpp"

namespace lc::api::resources {
namespace {

using nlohmann::json;
using test_support::Answer;

// Two companies, ACME and OTHER, on one real engine over SQLite; requests go through the
// company API's full table exactly as the server routes them.
class ResourcesApiTest : public test_support::ApiHarness {
  protected:
    ResourcesApiTest() : ApiHarness(all_endpoints()) {}

    // GET requests carry a null body, so their query string is their only input. uid and email
    // name the signed-in principal, which is the owner of ACME by default.
    Answer call(const std::string& method, const std::string& path,
                const json& body = json::object(), const std::string& uid = "ACME",
                const std::string& email = "owner@acme.test") {
        return send(api_request(method, path, method == "GET" ? json(nullptr) : body), uid, email);
    }

    // Seeds a document as the server, outside the API's checks, so tests can store what a client
    // could never write, such as markers on another company's merchant account. If ASSERT_TRUE
    // fails here, it ends only this helper, not the calling test.
    void put(const std::string& path, const json& plain) {
        ASSERT_TRUE(engine_->commit({firestore::set_write(path, firestore::plain_to_fields(plain))},
                                    firestore::Caller::server_side()));
    }
    // Yields null for a missing document, which is how a deleted passenger is checked.
    json read(const std::string& path) const {
        auto document = engine_->get(path);
        return document ? plain_of_fields(document->fields) : json(nullptr);
    }
    // Stored fields hold no id, so each entry gets "__id" from its path. The client test uses it
    // to find passenger ids, and the double underscore keeps it apart from any stored "id".
    std::vector<json> list(const std::string& collection) const {
        std::vector<json> out;
        for (const auto& document : engine_->list(collection)) {
            auto plain = plain_of_fields(document.fields);
            plain["__id"] = std::string(firestore::document_id_of(document.path));
            out.push_back(plain);
        }
        return out;
    }
    // Everything stored, as one text, to prove what never reaches the store.
    std::string everything_under(const std::string& collection) const {
        std::string all;
        // Joins the raw fields of every document in the collection, so one search of the text
        // covers every member of every document.
        for (const auto& document : engine_->list(collection)) all += document.fields.dump();
        return all;
    }
};

// drv1 is stored with role "Driver" but asked for as "driver", and the owner email is sent as
// "Owner%40acme.test" while the principal's is lower case, so the test expects both matches to
// ignore case. aff1 has another role and drv9 belongs to OTHER, so only one driver is expected.
TEST_F(ResourcesApiTest, DriversAndDispatchersAreTheLinkedUsersOfThatRoleWithTheirAccountProfiles) {
    put("users/drv1", {{"uid", "drv1"},
                       {"email", "dana@drivers.test"},
                       {"code", "TV-DRV1"},
                       {"phones", {"+1 917 555 0101"}},
                       {"fleet", {{{"mainInfo", {{"brand", "Cadillac"}, {"plate", "T123"}}}}}}});
    put("users/ACME/linked-users/drv1",
        {{"uid", "drv1"}, {"role", "Driver"}, {"displayName", "Dana"}, {"code", "OLD"}});
    put("users/ACME/linked-users/dsp1",
        {{"uid", "dsp1"}, {"role", "dispatcher"}, {"displayName", "Pat"}});
    put("users/ACME/linked-users/aff1", {{"uid", "aff1"}, {"role", "affiliate"}});
    put("users/OTHER/linked-users/drv9", {{"uid", "drv9"}, {"role", "driver"}});

    auto drivers =
        call("GET", "drivers?ownerEmail=Owner%40acme.test&ownerUid=ACME&roleToGet=driver");
    ASSERT_EQ(drivers.status, 200) << drivers.body;
    ASSERT_EQ(drivers.body["users"].size(), 1u);
    const auto& driver = drivers.body["users"][0];
    EXPECT_EQ(driver["uid"], "drv1");
    // The listed entry carries the user's uid as its id as well.
    EXPECT_EQ(driver["id"], "drv1");
    EXPECT_EQ(driver["code"], "TV-DRV1");  // the account's own profile wins over the linked copy
    EXPECT_EQ(driver["email"], "dana@drivers.test");
    EXPECT_EQ(driver["fleet"][0]["mainInfo"]["brand"], "Cadillac");

    // Here the owner is named by email alone, with no ownerUid.
    auto dispatchers = call("GET", "dispatchers?ownerEmail=owner%40acme.test&roleToGet=dispatcher");
    ASSERT_EQ(dispatchers.status, 200) << dispatchers.body;
    ASSERT_EQ(dispatchers.body["users"].size(), 1u);
    EXPECT_EQ(dispatchers.body["users"][0]["displayName"], "Pat");

    // A company with no linked users gets an empty list rather than an error.
    EXPECT_EQ(call("GET", "drivers", {}, "EMPTY", "x@y.test").body,
              (json{{"users", json::array()}}));
}

// Creates a client with two passengers, then in one PATCH renames Byron to George, adds Charles
// and removes Ada.
TEST_F(ResourcesApiTest, ClientsAreCreatedAndEditedWithTheirPassengers) {
    const json client = {{"type", "individual"},       {"firstName", "Ada"},
                         {"lastName", "Lovelace"},     {"email", "ada@example.test"},
                         {"phone", "+1 212 555 0100"}, {"companyProfile", nullptr}};
    auto created =
        call("POST", "clients",
             {{"client", client},
              {"passengers",
               {{{"firstName", "Ada"},
                 {"email", "ada@example.test"},
                 {"default", true},
                 {"individual", true}},
                {{"firstName", "Byron"}, {"email", "byron@example.test"}, {"default", false}}}},
              {"adminUid", "ACME"}});
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string id = created.body["id"];
    const std::string path = "users/ACME/clients/" + id;
    EXPECT_EQ(read(path)["lastName"], "Lovelace");
    auto passengers = list(path + "/passengers");
    ASSERT_EQ(passengers.size(), 2u);
    std::string ada_id, byron_id;
    for (const auto& passenger : passengers) {
        // Passengers are stored without an "id" member; their identity lives only in the document
        // path.
        EXPECT_FALSE(passenger.contains("id"));
        (passenger["firstName"] == "Ada" ? ada_id : byron_id) = passenger["__id"];
    }

    json edited = client;
    edited["type"] = "corporate";
    edited["name"] = "Analytical Engines Ltd";
    auto patched =
        call("PATCH", "clients",
             {{"client", edited},
              {"passengers",
               {{{"id", byron_id}, {"firstName", "George"}, {"email", "byron@example.test"}},
                {{"firstName", "Charles"}, {"email", "charles@example.test"}}}},
              {"removedPassengers", {{{"id", ada_id}, {"firstName", "Ada"}}}},
              {"uid", "ACME"},
              {"clientId", id}});
    ASSERT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(read(path)["name"], "Analytical Engines Ltd");
    EXPECT_EQ(read(path + "/passengers/" + byron_id)["firstName"], "George");
    EXPECT_EQ(read(path + "/passengers/" + ada_id), nullptr);
    // Two remain: Byron's document, now named George, and the new Charles. Ada's document was
    // deleted.
    EXPECT_EQ(list(path + "/passengers").size(), 2u);
}

// The created profile must have ownerUserId set to the caller, ACME, though OTHER was sent, and
// must not keep the client's tlcBaseClaim.
TEST_F(ResourcesApiTest, CompanyProfilesKeepServerOwnedMembersAndStoreAreaRingsAsNumberedMaps) {
    const json square = {{{"lat", 40.6}, {"lng", -73.8}},
                         {{"lat", 40.7}, {"lng", -73.8}},
                         {{"lat", 40.7}, {"lng", -73.7}}};
    auto created = call("POST", "company-profiles/create",
                        {{"uid", "ACME"},
                         {"companyProfile",
                          {{"name", "Acme Limousine"},
                           {"timeZone", "America/New_York"},
                           {"ownerUserId", "OTHER"},
                           {"tlcBaseClaim", {{"granted", true}}},
                           {"coveredArea", {{"zoom", 9}}}}},
                         {"areas",
                          {{{"formatted_address", "Queens, NY"},
                            {"reference", "q1"},
                            {"paths", {square, {{"points", square}}}}}}}});
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string path = "users/ACME/company-profiles/" + created.body["id"].get<std::string>();
    auto profile = read(path);
    EXPECT_EQ(profile["ownerUserId"], "ACME");
    EXPECT_FALSE(profile.contains("tlcBaseClaim"));
    // The area's formatted_address is stored as its name. Its two rings, one a bare list of points
    // and one wrapped in {points}, both land as the same list under keys "0" and "1", because
    // Firestore refuses a list inside a list, as a malformed-body case shows.
    auto areas = list(path + "/areas");
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0]["name"], "Queens, NY");
    EXPECT_EQ(areas[0]["paths"]["0"], square);
    EXPECT_EQ(areas[0]["paths"]["1"], square);
    // geometry is expected to be the ring's first point.
    EXPECT_EQ(areas[0]["geometry"], square[0]);

    // Seeds commercialPartner as the server. The update then sends it as null, and the stored
    // value must survive along with ownerUserId, while name changes.
    put(path, {{"name", "Acme Limousine"},
               {"ownerUserId", "ACME"},
               {"commercialPartner", {{"status", "approved"}}}});
    auto updated =
        call("POST", "company-profiles/update",
             {{"uid", "ACME"},
              {"companyProfileId", created.body["id"]},
              {"companyProfile", {{"name", "Acme Black Car"}, {"commercialPartner", nullptr}}}});
    ASSERT_EQ(updated.status, 200) << updated.body;
    profile = read(path);
    EXPECT_EQ(profile["name"], "Acme Black Car");
    EXPECT_EQ(profile["commercialPartner"]["status"], "approved");
    EXPECT_EQ(profile["ownerUserId"], "ACME");
}

// The secret is sent with spaces around it. Neither the reply nor any stored document may contain
// it, only its last four characters, 9876.
TEST_F(ResourcesApiTest, AMerchantSecretIsNeverStoredOnlyItsLastFourCharacters) {
    const std::string secret = "sk_test_51Hq0zXSecretValue9876";
    const json account = {{"name", "Main Stripe"},   {"gateway", "Stripe"},
                          {"public", "pk_test_abc"}, {"supportedCurrencies", {"USD"}},
                          {"active", true},          {"order", 1}};
    auto created = call("POST", "create-merchant",
                        {{"account", account}, {"user", "ACME"}, {"secret", "  " + secret + " "}});
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_EQ(created.body.dump().find(secret), std::string::npos);
    const std::string id = created.body["id"];
    const std::string path = "users/ACME/merchant-accounts/" + id;
    auto stored = read(path);
    EXPECT_EQ(stored["hasSecret"], true);
    EXPECT_EQ(stored["secretLast4"], "9876");
    EXPECT_EQ(stored["secretMetadata"]["last4"], "9876");
    EXPECT_FALSE(stored.contains("secret"));

    json renamed = account;
    renamed["name"] = "Stripe (USD)";
    renamed["secretLast4"] = "0000";  // only the server writes the markers
    ASSERT_EQ(call("PUT", "update-merchant/" + id, {{"account", renamed}, {"user", "ACME"}}).status,
              200);
    stored = read(path);
    EXPECT_EQ(stored["name"], "Stripe (USD)");
    // The renamed update sent no secret and a forged "0000", yet the stored last four stay 9876.
    EXPECT_EQ(stored["secretLast4"], "9876");

    // A new secret replaces the markers, so "sk_live_replaced4321" leaves "4321".
    ASSERT_EQ(call("PUT", "update-merchant/" + id,
                   {{"account", renamed}, {"user", "ACME"}, {"secret", "sk_live_replaced4321"}})
                  .status,
              200);
    EXPECT_EQ(read(path)["secretLast4"], "4321");
    // Both keys sent begin with "sk_", so its absence from every stored document shows that
    // neither key was kept whole.
    EXPECT_EQ(everything_under("users/ACME/merchant-accounts").find("sk_"), std::string::npos);
}

// The uid in the path must be the signed-in company's own.
TEST_F(ResourcesApiTest, FlushUpdateAnswersForTheSignedInCompanyOnly) {
    EXPECT_EQ(call("PATCH", "users/ACME/flush-update").status, 200);
    EXPECT_EQ(call("PATCH", "users/OTHER/flush-update").status, 403);
}

// Each case must give 400 with a text message, equal to the expected one where one is given. The
// document count, taken before and checked after, shows that no refused request wrote anything,
// even in part.
TEST_F(ResourcesApiTest, MalformedBodiesAreRefusedWithAMessageAndWriteNothing) {
    const json client = {{"type", "individual"}, {"email", "a@b.test"}};
    const json stripe = {{"name", "S"}, {"gateway", "Stripe"}};
    const json ring2 = {{{"lat", 1}, {"lng", 1}}, {{"lat", 2}, {"lng", 2}}};
    struct Case {
        std::string method, path;
        json body;
        std::string message;
    };
    // Entry and polygon numbers in messages count from 1. The case with an empty message relies on
    // Firestore's refusal of the nested ring list, which only has to mention the failed save of
    // the company profile.
    const std::vector<Case> cases = {
        {"POST", "clients", {{"adminUid", "ACME"}}, "\"client\" is missing"},
        {"POST",
         "clients",
         {{"client", "Ada"}, {"adminUid", "ACME"}},
         "\"client\" must be an object, not a text"},
        {"POST",
         "clients",
         {{"client", {{"type", "vip"}}}, {"adminUid", "ACME"}},
         "\"client.type\" must be \"individual\" or \"corporate\", not \"vip\""},
        {"POST",
         "clients",
         {{"client", {{"email", 5}}}, {"adminUid", "ACME"}},
         "In \"client\": \"email\" must be a text, not a number"},
        {"POST", "clients", {{"client", client}}, "\"adminUid\" is missing"},
        {"POST",
         "clients",
         {{"client", client}, {"passengers", {1}}, {"adminUid", "ACME"}},
         "\"passengers\" entry 1: must be an object"},
        {"POST",
         "clients",
         {{"client", client},
          {"passengers", {{{"default", true}}, {{"default", true}}}},
          {"adminUid", "ACME"}},
         "\"passengers\" has 2 default passengers; at most one may be the default"},
        {"PATCH",
         "clients",
         {{"client", client}, {"uid", "ACME"}, {"clientId", "a/b"}},
         "\"clientId\" is not a document id: \"a/b\""},
        {"PATCH",
         "clients",
         {{"client", client},
          {"uid", "ACME"},
          {"clientId", "c1"},
          {"passengers", {{{"id", "../x"}}}}},
         "\"passengers\" entry 1: \"id\" is not a passenger id"},
        {"POST", "company-profiles/create", {{"uid", "ACME"}}, "\"companyProfile\" is missing"},
        {"POST",
         "company-profiles/create",
         {{"uid", "ACME"}, {"companyProfile", {{"name", "P"}}}, {"areas", {{{"paths", {ring2}}}}}},
         "\"areas\" entry 1: polygon 1: every polygon needs at least three points"},
        {"POST",
         "company-profiles/create",
         {{"uid", "ACME"},
          {"companyProfile", {{"name", "P"}}},
          {"areas", {{{"paths", {{{{"lat", "x"}}}}}}}}},
         "\"areas\" entry 1: polygon 1: {\"lat\":\"x\"} is not a point {lat, lng} in degrees"},
        {"POST",
         "company-profiles/create",
         {{"uid", "ACME"},
          {"companyProfile", {{"name", "P"}, {"coveredArea", {{"paths", {ring2}}}}}}},
         ""},  // Firestore's own refusal of a list inside a list, passed on
        {"POST",
         "company-profiles/update",
         {{"uid", "ACME"}, {"companyProfile", {{"name", "P"}}}},
         "\"companyProfileId\" is missing"},
        {"POST",
         "create-merchant",
         {{"account", stripe}, {"user", "ACME"}},
         "\"secret\" is missing: a Stripe account needs its secret key"},
        {"POST",
         "create-merchant",
         {{"account", stripe}, {"user", "ACME"}, {"secret", "sk_1"}},
         "\"secret\" is too short to be a secret key"},
        {"POST",
         "create-merchant",
         {{"account", {{"name", "S"}, {"gateway", "Cash"}}}, {"user", "ACME"}},
         "\"account.gateway\" must be \"Stripe\" or \"Paypal PayFlow Pro\", not \"Cash\""},
        {"POST",
         "create-merchant",
         {{"account", {{"name", "S"}, {"gateway", "Stripe"}, {"secret", "sk_test_12345678"}}},
          {"user", "ACME"}},
         "Send the secret key as \"secret\" beside \"account\", never inside it"},
        {"POST",
         "create-merchant",
         {{"account",
           {{"name", "S"}, {"gateway", "Paypal PayFlow Pro"}, {"supportedCurrencies", "USD"}}},
          {"user", "ACME"}},
         "\"account.supportedCurrencies\" must be a list of currency codes"},
        {"GET",
         "drivers?roleToGet=dispatcher",
         {},
         "\"roleToGet\" must be \"driver\" here, not \"dispatcher\""},
    };
    const auto before = engine_->document_count();
    for (const auto& [method, path, body, message] : cases) {
        auto answer = call(method, path, body);
        EXPECT_EQ(answer.status, 400) << method << " " << path << " " << body;
        ASSERT_TRUE(answer.body["message"].is_string()) << answer.body;
        if (!message.empty())
            EXPECT_EQ(answer.body["message"], message) << body;
        else
            EXPECT_NE(answer.body["message"].get<std::string>().find(
                          "Unable to save the company profile"),
                      std::string::npos);
    }
    EXPECT_EQ(engine_->document_count(), before);
}

// Naming OTHER in the body or path must give 403. Naming ACME with OTHER's document id must give
// 404, because the path is built under the caller's own collection and finds nothing there.
// Afterwards OTHER's documents are unchanged and ACME has gained no clients or merchant accounts.
TEST_F(ResourcesApiTest, AnotherCompanysRecordsCanBeNeitherReadNorChanged) {
    put("users/OTHER/clients/c9", {{"email", "theirs@other.test"}});
    put("users/OTHER/company-profiles/p9", {{"name", "Other Cars"}});
    put("users/OTHER/merchant-accounts/m9", {{"name", "Other Stripe"}, {"secretLast4", "1111"}});
    const json client = {{"email", "mine@acme.test"}};
    const json account = {{"name", "Mine"}, {"gateway", "Paypal PayFlow Pro"}};
    struct Case {
        std::string method, path;
        json body;
        int status;
    };
    const std::vector<Case> cases = {
        {"GET", "drivers?ownerUid=OTHER", {}, 403},
        {"GET", "dispatchers?ownerEmail=owner%40other.test", {}, 403},
        {"POST", "clients", {{"client", client}, {"adminUid", "OTHER"}}, 403},
        {"PATCH", "clients", {{"client", client}, {"uid", "OTHER"}, {"clientId", "c9"}}, 403},
        {"PATCH", "clients", {{"client", client}, {"uid", "ACME"}, {"clientId", "c9"}}, 404},
        {"POST",
         "company-profiles/create",
         {{"uid", "OTHER"}, {"companyProfile", {{"name", "X"}}}},
         403},
        {"POST",
         "company-profiles/update",
         {{"uid", "ACME"}, {"companyProfileId", "p9"}, {"companyProfile", {{"name", "X"}}}},
         404},
        {"POST", "create-merchant", {{"account", account}, {"user", "OTHER"}}, 403},
        {"PUT", "update-merchant/m9", {{"account", account}, {"user", "ACME"}}, 404},
        {"PUT", "update-merchant/m9", {{"account", account}, {"user", "OTHER"}}, 403},
        {"PATCH", "users/OTHER/flush-update", {}, 403},
    };
    // Every refusal, whether 403 or 404, must still carry a text message.
    for (const auto& [method, path, body, status] : cases) {
        auto answer = call(method, path, body);
        EXPECT_EQ(answer.status, status) << method << " " << path << " " << body;
        EXPECT_TRUE(answer.body["message"].is_string()) << answer.body;
    }
    EXPECT_EQ(read("users/OTHER/clients/c9")["email"], "theirs@other.test");
    EXPECT_EQ(read("users/OTHER/company-profiles/p9")["name"], "Other Cars");
    EXPECT_EQ(read("users/OTHER/merchant-accounts/m9")["name"], "Other Stripe");
    EXPECT_TRUE(list("users/ACME/clients").empty());
    EXPECT_TRUE(list("users/ACME/merchant-accounts").empty());
}

}  // namespace
}  // namespace lc::api::resources
