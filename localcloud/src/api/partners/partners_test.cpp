/*
 * Exercises the partner endpoints in process over a real document engine and account directory,
 * with four seeded accounts whose profile documents mirror their claims. Helpers send requests as
 * a chosen session uid, call the partner test hooks, and read both accounts' request and link
 * collections back. The tests check that each operation leaves mirrored documents on both
 * accounts, that refusals leave state untouched, and that search and driver validation go by the
 * directory rather than by what the caller sent.
 */
#include <gtest/gtest.h>

#include "api/partners/endpoints.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "api/testing/api_harness.hpp"
#include "auth/accounts.hpp"

namespace lc::api::partners {
namespace {

using nlohmann::json;
using test_support::Answer;

// The partner endpoints over a real document engine and account directory: a company, a second
// company, a driver with a complete profile and a dispatcher, called in process as each of them.
class PartnersTest : public test_support::ApiHarness {
  protected:
    // The harness is built over the partner route table, so every call below is routed exactly as
    // a live request would be.
    PartnersTest() : ApiHarness(endpoints()) {}

    void SetUp() override {
        // The hook() helper posts to the /__tovra/test/partners/ routes, which the fourth test
        // relies on; the hooks are switched on and registered before any account exists.
        services_.test_hooks = true;
        register_test_hooks(services_);
        auto accounts = auth::Accounts::open(database_, nullptr, "tovra-local");
        ASSERT_TRUE(accounts);
        auto add = [&](const std::string& email, const std::string& name, const std::string& role,
                       const std::string& code, json profile) {
            // Role, activeRole and code go in as claims; the code claim is what the search test
            // matches, in any case.
            auto account = accounts->create(email, "a long password 1", name, true,
                                            {{"role", role}, {"activeRole", role}, {"code", code}});
            EXPECT_TRUE(account) << (account ? "" : account.error());
            // update() overwrites these four keys in the seeded profile, so users/{uid} always
            // agrees with the account's claims whatever the fixture passed.
            profile.update({{"uid", account->uid}, {"email", email}, {"role", role}, {"code", code}});
            write("users/" + account->uid, profile);
            return account->uid;
        };
        company_ = add("admin@hudson.example", "Hudson Crown", "company-admin", "TV-COMPANY1", json::object());
        // The second company's profile document p1 carries phones, but the search test at 319
        // expects only its name back in profiles[0].data.
        other_ = add("ops@liberty.example", "Liberty Limo", "company-admin", "TV-COMPANY2", json::object());
        write("users/" + other_ + "/company-profiles/p1",
              {{"name", "Liberty Limousine"}, {"phones", {"+1 212 555 0199"}}});
        // The driver's profile is complete: the outgoing request document reads firstName,
        // lastName and phones from it, and validation reads phones, dmv and fleet.
        driver_ = add("nadia@drivers.example", "Nadia Costa", "driver", "TV-DRIVER01",
                      {{"firstName", "Nadia"},
                       {"lastName", "Costa"},
                       {"phones", {"+1 917 555 0101"}},
                       {"areas", {{{"name", "Queens"}}}},
                       {"dmv", {{"number", "D1"}, {"expiration", "2030-01-01"}, {"storage", "https://x/dmv.pdf"}}},
                       {"taxInfo", {{"classification", "LLC"}, {"zip", "11101"}}},
                       {"fleet", {{{"name", "Escalade"}, {"mainInfo", {{"plate", "T1"}}}}}}});
        dispatcher_ = add("grace@dispatch.example", "Grace Lin", "dispatcher", "TV-DISPAT01", json::object());
    }

    void write(const std::string& path, const json& fields) { seed({{path, fields}}); }

    Answer call(const std::string& method, const std::string& path, const json& body, const std::string& uid) {
        // GET carries its arguments in the query only, so the body is dropped to a null JSON
        // value.
        return send(api_request(method, path, method == "GET" ? json() : body), uid);
    }

    Answer hook(const std::string& path, const json& body) {
        http::Request request;
        request.method = "POST";
        // split_target fills the request's path and query from the raw test-hook target.
        EXPECT_TRUE(http::split_target("/__tovra/test/partners/" + path, request));
        request.body = body.dump();
        return answer(std::move(request), true);
    }

    // Deliberately thin: empty email and always company-admin, even for the driver, so the
    // assertions can only pass if the server fills documents from the directory rather than from
    // this descriptor.
    static json self(const std::string& uid) { return {{"uid", uid}, {"email", ""}, {"role", "company-admin"}, {"readed", false}}; }

    Answer ask(const std::string& from, const std::string& to) {
        // The timestamp is the one the first test reads back from the incoming request document.
        return call("POST", "users/request",
                    {{"receiver", {{"uid", to}}}, {"sender", self(from)}, {"timestamp", 1760000000}}, from);
    }
    Answer accept(const std::string& by, const std::string& id) {
        // Incoming documents are keyed by the sender's uid, so both id and uid name the account
        // whose request is accepted.
        return call("POST", "users/request/accept", {{"receiver", self(by)}, {"sender", {{"id", id}, {"uid", id}}}}, by);
    }
    Answer shared(const std::string& claimer, const std::string& requested) {
        // Claimer and requested user travel as JSON objects, percent-encoded into the query
        // string.
        return call("GET",
                    "users/shared-info?claimer=" + http::percent_encode(json{{"uid", claimer}}.dump()) +
                        "&requestedUser=" + http::percent_encode(json{{"uid", requested}}.dump()),
                    {}, claimer);
    }

    // Which of the account's three lists hold a document about `other` (i, l, o), e.g. "l".
    std::string lists_of(const std::string& uid, const std::string& other) {
        // Letters come out in i, l, o order: after ask(company_, driver_) the company's result is
        // "o" and the driver's is "i".
        std::string found;
        for (auto [letter, collection] : {std::pair{'i', "incoming-user-requests"}, std::pair{'l', "linked-users"},
                                          std::pair{'o', "outgoing-user-requests"}}) {
            if (engine_->get("users/" + uid + "/" + collection + "/" + other)) found += letter;
        }
        return found;
    }
    // Turns the stored fields into plain JSON so they compare directly with json literals.
    json document(const std::string& path) { return resources::plain_of_fields(engine_->get(path)->fields); }
    std::vector<json> notices(const std::string& uid) {
        return reservations::load_collection(*engine_, "users/" + uid + "/notifications");
    }

    std::string company_, other_, driver_, dispatcher_;
};

TEST_F(PartnersTest, RequestAcceptAndUnlinkWriteBothAccounts) {
    // A request writes one document on each side: outgoing on the sender, incoming on the
    // receiver.
    ASSERT_EQ(ask(company_, driver_).status, 200);
    EXPECT_EQ(lists_of(company_, driver_), "o");
    EXPECT_EQ(lists_of(driver_, company_), "i");
    const json incoming = document("users/" + driver_ + "/incoming-user-requests/" + company_);
    EXPECT_EQ(incoming["readed"], false);
    // The company sent no code in its descriptor; the code here comes from its directory entry.
    EXPECT_EQ(incoming["code"], "TV-COMPANY1");
    EXPECT_EQ(incoming["timestamp"], 1760000000);
    const json outgoing = document("users/" + company_ + "/outgoing-user-requests/" + driver_);
    // The driver's firstName and lastName are stored under name and lastname on the company's
    // side.
    EXPECT_EQ(outgoing["name"], "Nadia");
    EXPECT_EQ(outgoing["lastname"], "Costa");
    EXPECT_EQ(outgoing["phones"], json({"+1 917 555 0101"}));
    // The receiver gets exactly one notification for the request.
    ASSERT_EQ(notices(driver_).size(), 1u);
    EXPECT_EQ(notices(driver_)[0]["type"], "user-linking");

    // Until linked, nothing of the profile is shared.
    EXPECT_EQ(shared(company_, driver_).body, json({{"sharedInfo", nullptr}}));

    // Accepting removes both request documents and adds a linked-users document on each side.
    ASSERT_EQ(accept(driver_, company_).status, 200);
    EXPECT_EQ(lists_of(company_, driver_), "l");
    EXPECT_EQ(lists_of(driver_, company_), "l");
    EXPECT_EQ(document("users/" + company_ + "/linked-users/" + driver_)["uid"], driver_);
    // New to the company that sent the request; the driver who accepted has seen it.
    EXPECT_EQ(document("users/" + company_ + "/linked-users/" + driver_)["readed"], false);
    EXPECT_EQ(document("users/" + driver_ + "/linked-users/" + company_)["readed"], true);
    // Only the sender of the request is notified of the acceptance.
    EXPECT_EQ(notices(company_).size(), 1u);

    const Answer profile = shared(company_, driver_);
    ASSERT_EQ(profile.status, 200);
    // Once linked, the shared profile comes back in sections, with the driver's code at the top
    // level and no ownerUid member.
    EXPECT_EQ(profile.body["sharedInfo"]["general"]["lastname"], "Costa");
    EXPECT_EQ(profile.body["sharedInfo"]["dmv"]["number"], "D1");
    EXPECT_EQ(profile.body["sharedInfo"]["code"], "TV-DRIVER01");
    EXPECT_FALSE(profile.body["sharedInfo"].contains("ownerUid"));

    // A linked pair cannot be requested again.
    EXPECT_EQ(ask(company_, driver_).status, 409);  // already linked

    // docId names the linked-users document to remove, which is the other account's uid.
    ASSERT_EQ(call("PATCH", "users/unlink",
                   {{"executer", {{"uid", company_}, {"docId", driver_}}}, {"other", {{"uid", driver_}}}}, company_)
                  .status,
              200);
    EXPECT_EQ(lists_of(company_, driver_), "");
    EXPECT_EQ(lists_of(driver_, company_), "");
    // After unlinking, the profile is hidden again, exactly as before the link.
    EXPECT_EQ(shared(company_, driver_).body, json({{"sharedInfo", nullptr}}));
}

TEST_F(PartnersTest, RejectKeepsTheIncomingRequestAndWithdrawRemovesBoth) {
    ASSERT_EQ(ask(other_, company_).status, 200);
    // Rejecting keeps the receiver's incoming document flagged rejected and removes the sender's
    // outgoing one.
    ASSERT_EQ(call("PATCH", "users/request/reject", {{"receiver", self(company_)}, {"sender", {{"id", other_}}}}, company_)
                  .status,
              200);
    EXPECT_EQ(lists_of(company_, other_), "i");
    EXPECT_EQ(document("users/" + company_ + "/incoming-user-requests/" + other_)["rejected"], true);
    EXPECT_EQ(lists_of(other_, company_), "");
    // A second rejection of the same request is refused with 409 because it is already rejected.
    EXPECT_EQ(call("PATCH", "users/request/reject", {{"receiver", self(company_)}, {"sender", {{"id", other_}}}}, company_)
                  .status,
              409);

    // A request sent again after a rejection replaces the rejected one.
    ASSERT_EQ(ask(other_, company_).status, 200);
    EXPECT_EQ(document("users/" + company_ + "/incoming-user-requests/" + other_)["rejected"], false);

    // Withdrawal is a PATCH on users/request naming the outgoing document; it removes both the
    // outgoing and the incoming document.
    ASSERT_EQ(call("PATCH", "users/request",
                   {{"outgoingId", company_}, {"receiver", {{"uid", company_}}}, {"sender", self(other_)}}, other_)
                  .status,
              200);
    EXPECT_EQ(lists_of(company_, other_), "");
    EXPECT_EQ(lists_of(other_, company_), "");
}

TEST_F(PartnersTest, RefusesWhatWouldCorruptOrImpersonate) {
    // This pending request from the dispatcher makes the fourth case a duplicate: a 409 for the
    // company asking the account that already asked it.
    ASSERT_EQ(ask(dispatcher_, company_).status, 200);
    struct Case {
        const char* what;
        std::string method, path;
        json body;
        int status;
    };
    // Every case is sent as company_, so 403 marks a body that names another account, and 404 an
    // id (including "../x") that matches no document.
    const std::vector<Case> cases = {
        {"request to oneself", "POST", "users/request", {{"receiver", {{"uid", company_}}}, {"sender", self(company_)}}, 400},
        {"sender is someone else", "POST", "users/request", {{"receiver", {{"uid", driver_}}}, {"sender", self(other_)}}, 403},
        {"unknown receiver", "POST", "users/request", {{"receiver", {{"uid", "nobody"}}}, {"sender", self(company_)}}, 404},
        {"request while one came in", "POST", "users/request", {{"receiver", {{"uid", dispatcher_}}}, {"sender", self(company_)}}, 409},
        {"accept as someone else", "POST", "users/request/accept", {{"receiver", self(other_)}, {"sender", {{"id", dispatcher_}}}}, 403},
        {"accept a missing request", "POST", "users/request/accept", {{"receiver", self(company_)}, {"sender", {{"id", driver_}}}}, 404},
        {"accept with a path as id", "POST", "users/request/accept", {{"receiver", self(company_)}, {"sender", {{"id", "../x"}}}}, 404},
        {"unlink what is not linked", "PATCH", "users/unlink", {{"executer", {{"uid", company_}, {"docId", driver_}}}}, 404},
        {"withdraw what was not sent", "PATCH", "users/request", {{"outgoingId", driver_}, {"sender", self(company_)}}, 404},
        {"validation for someone else", "POST", "users/shared-drivers-validation", {{"claimer", self(other_)}, {"requestedUsers", json::array()}}, 403},
    };
    for (const auto& c : cases) {
        const Answer answer = call(c.method, c.path, c.body, company_);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.dump();
        // Every refusal carries a message member in its body.
        EXPECT_TRUE(answer.body.contains("message")) << c.what;
    }
    // The duplicate refusal left the existing request as it was.
    EXPECT_EQ(lists_of(company_, dispatcher_), "i");
    EXPECT_EQ(lists_of(dispatcher_, company_), "o");
    // "%7B" decodes to a lone "{", which is not valid JSON, so the request is refused with 400.
    EXPECT_EQ(call("GET", "users/shared-info?claimer=%7B&requestedUser=%7B%7D", {}, company_).status, 400);
    // Asking about an account that is not linked still answers 200; the first test shows the body
    // is then a null sharedInfo.
    EXPECT_EQ(shared(other_, company_).status, 200);
    // The claimer in the query must be the session user; claiming as another company gives 403.
    EXPECT_EQ(call("GET", "users/shared-info?claimer=" + http::percent_encode(json{{"uid", other_}}.dump()) +
                              "&requestedUser=" + http::percent_encode(json{{"uid", driver_}}.dump()),
                   {}, company_)
                  .status,
              403);
}

TEST_F(PartnersTest, SearchFindsByCodeOrEmailAndValidationOnlyCoversRelatedDrivers) {
    const struct {
        std::string query;
        std::string uid;
    } searches[] = {{"TV-DRIVER01", driver_}, {"tv-driver01", driver_}, {"NADIA@drivers.example", driver_},
                    {"TV-NOBODY", ""},        {"ops@liberty.example", other_}};
    for (const auto& search : searches) {
        const Answer answer = call("GET", "users/search?query=" + http::percent_encode(search.query), {}, company_);
        ASSERT_EQ(answer.status, 200) << search.query;
        if (search.uid.empty()) {
            EXPECT_EQ(answer.body["users"], json::array()) << search.query;
            continue;
        }
        ASSERT_EQ(answer.body["users"].size(), 1u) << search.query;
        EXPECT_EQ(answer.body["users"][0]["auth"]["uid"], search.uid) << search.query;
    }
    const Answer company = call("GET", "users/search?query=TV-COMPANY2", {}, company_);
    EXPECT_EQ(company.body["users"][0]["auth"]["customClaims"]["code"], "TV-COMPANY2");
    // Of the company profile only its name is returned; the seeded phones are left out.
    EXPECT_EQ(company.body["users"][0]["profiles"][0]["data"], json({{"name", "Liberty Limousine"}}));

    // The dispatcher is listed with the driver role, but validation goes by the directory role, so
    // it must not be returned.
    const json requested = {{{"uid", driver_}, {"role", "driver"}}, {{"uid", dispatcher_}, {"role", "driver"}}};
    auto validate = [&] {
        return call("POST", "users/shared-drivers-validation", {{"claimer", self(company_)}, {"requestedUsers", requested}},
                    company_);
    };
    EXPECT_EQ(validate().body["drivers"], json::array());  // not related yet
    // The hook addresses the receiver by e-mail here and by uid on the next line; both put an
    // incoming request on the company.
    ASSERT_EQ(hook("request", {{"fromUid", driver_}, {"toEmail", "admin@hudson.example"}}).status, 200);
    ASSERT_EQ(hook("request", {{"fromUid", dispatcher_}, {"toUid", company_}}).status, 200);
    const Answer validated = validate();
    // Both accounts are now related to the company, yet only the real driver is validated.
    ASSERT_EQ(validated.body["drivers"].size(), 1u);  // the dispatcher is no driver
    const json& profile = validated.body["drivers"][0];
    EXPECT_EQ(profile["uid"], driver_);
    // The general phone is the first entry of the driver's phones.
    EXPECT_EQ(profile["userProfile"]["general"]["phone"], "+1 917 555 0101");
    EXPECT_EQ(profile["userProfile"]["dmv"]["number"], "D1");
    EXPECT_EQ(profile["fleet"][0]["name"], "Escalade");

    // The accept hook: the driver accepts what the company sent it.
    ASSERT_EQ(hook("accept", {{"byUid", driver_}, {"fromUid", company_}}).status, 404);
    ASSERT_EQ(accept(company_, driver_).status, 200);
    EXPECT_EQ(lists_of(company_, driver_), "l");
    ASSERT_EQ(ask(company_, other_).status, 200);
    // The accept hook can also name the accepting account by e-mail.
    ASSERT_EQ(hook("accept", {{"byEmail", "ops@liberty.example"}, {"fromUid", company_}}).status, 200);
    EXPECT_EQ(lists_of(company_, other_), "l");
    EXPECT_EQ(lists_of(other_, company_), "l");
}

}  // namespace
}  // namespace lc::api::partners
