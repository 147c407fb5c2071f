/*
 * Drives the API frame through its public handle() and checks the JSON status and message it
 * answers for each kind of failure. The frame is given every registered endpoint plus two test
 * endpoints, and each request goes in-process through a RecordingExchange. Tokens are signed with
 * the harness key, so tampering with them can be checked. The tests cover token verification,
 * routing, body parsing and the tenant check that runs before any handler. The last test walks the
 * real endpoint table, so a new endpoint that names a tenant is checked without writing a test for
 * it.
 */
#include "api/framework.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "api/routes.hpp"
#include "api/testing/api_harness.hpp"
#include "firestore/documents.hpp"
#include "auth/base64url.hpp"
#include "http/parse.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api {
namespace {

using test_support::RecordingExchange;

// The harness is built from the full table plus the echo and custom-tenant endpoints, and
// handler_runs_ counts how often the custom-tenant handler actually ran.
class ApiTest : public test_support::ApiHarness {
protected:
    ApiTest() : ApiHarness(endpoints(handler_runs_)) {}

    // Paths are given relative to the API base, and a missing token sends no Authorization header
    // at all. Each call must produce exactly one recorded response, otherwise an empty Response is
    // returned so that the assertions after it fail.
    http::Response call(std::string method, std::string path, std::optional<std::string> token,
                        std::string body = "") {
        http::Request request;
        request.method = std::move(method);
        // split_target also separates a "?query" suffix, which the custom-tenant query case relies
        // on.
        EXPECT_TRUE(http::split_target("/tovra-local/us-central1/api/" + path, request));
        if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
        request.body = std::move(body);
        auto exchange = std::make_shared<RecordingExchange>(std::move(request));
        api_.handle(exchange);
        EXPECT_TRUE(exchange->response_);
        return exchange->response_.value_or(http::Response{});
    }
    // The claims are for UID1 and stay valid for 600 seconds. Members in changes replace the
    // default claims, for example {"exp": now - 5} for an expired token. The token is signed with
    // the harness key unless another key is passed.
    std::string token(nlohmann::json changes = nlohmann::json::object(), const auth::SigningKey* key = nullptr) {
        const auto now = auth::system_seconds();
        nlohmann::json payload = {{"iss", auth::issuer_for("tovra-local")}, {"aud", "tovra-local"},
                                  {"sub", "UID1"}, {"user_id", "UID1"}, {"iat", now}, {"auth_time", now},
                                  {"exp", now + 600}, {"email", "admin@tovra.local"},
                                  {"role", "company-admin"}, {"activeRole", "company-admin"},
                                  {"code", "TV-CLAIM"}};
        payload.update(changes);
        return (key ? *key : key_).sign(payload);
    }
    static nlohmann::json json_of(const http::Response& response) {
        return nlohmann::json::parse(response.body, nullptr, false);
    }

    // Every endpoint, and two that show what the frame does before a handler runs.
    static std::vector<Endpoint> endpoints(int& handler_runs) {
        auto endpoints = all_endpoints();
        // with_path("uid") keeps the usual tenant members and adds the path parameter, so both the
        // path and any "ownerUid"-style body member are checked.
        endpoints.push_back({"DELETE", "echo/{uid}",
                             [](Context& context) -> Reply {
                                 auto reason = TRY(required_string(context.body, "reason"));
                                 return ok({{"reason", reason}, {"uid", context.param("uid")}});
                             },
                             Tenant::with_path("uid")});
        // This endpoint declares only "companyUid" as a tenant member. The counter therefore shows
        // whether the frame refused the request before the handler ran.
        endpoints.push_back({"POST", "custom-tenant",
                             [&handler_runs](Context&) -> Reply {
                                 ++handler_runs;
                                 return ok(nlohmann::json::object());
                             },
                             Tenant{{"companyUid"}}});
        return endpoints;
    }

    int handler_runs_ = 0;
};

TEST_F(ApiTest, WhoamiAnswersFromTheVerifiedToken) {
    auto response = call("GET", "whoami", token());
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(json_of(response), (nlohmann::json{{"uid", "UID1"},
                                                 {"email", "admin@tovra.local"},
                                                 {"role", "company-admin"},
                                                 {"activeRole", "company-admin"},
                                                 {"code", "TV-CLAIM"}}));
}

TEST_F(ApiTest, WhoamiReadsAnAccountDocumentHoldingMapsAndLists) {
    // Driver accounts keep their fleet and areas as lists of maps; reading them once crashed.
    auto* engine = engine_.get();
    auto fields = firestore::plain_to_fields(nlohmann::json{
        {"code", "TV-DOC"},
        {"fleet", nlohmann::json::array({{{"plate", "T123"}, {"seats", {{"rear", 3}}}}})},
        {"areas", nlohmann::json::array({{{"name", "JFK"}}})}});
    ASSERT_TRUE(engine->commit({firestore::set_write("users/UID1", fields)}, firestore::Caller::server_side()));
    auto response = call("GET", "whoami", token());
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(json_of(response)["code"], "TV-DOC");
}

// Each token below must answer 401 with a non-empty message, whatever the reason for its
// rejection.
TEST_F(ApiTest, EveryRequestWithoutAValidTokenGets401WithAMessage) {
    auto foreign = auth::SigningKey::generate();
    const std::string good = token();
    // This keeps the payload segment of a valid token between a header declaring "none" and an
    // empty signature, giving "header.payload.". The substring starts at the first dot and stops
    // before the last dot.
    const std::string unsigned_token = auth::base64url_encode(R"({"alg":"none"})") +
                                       good.substr(good.find('.'), good.rfind('.') - good.find('.')) + ".";
    struct Case {
        std::string name;
        std::optional<std::string> token;
    };
    for (const auto& [name, bearer] : std::vector<Case>{
             {"missing", std::nullopt},
             {"malformed", "not-a-jwt"},
             {"expired", token({{"exp", auth::system_seconds() - 5}})},
             {"unsigned", unsigned_token},
             {"forged", token(nlohmann::json::object(), &foreign)},
             {"other project", token({{"aud", "other"}})},
         }) {
        auto response = call("GET", "whoami", bearer);
        EXPECT_EQ(response.status, 401) << name;
        auto body = json_of(response);
        EXPECT_TRUE(body["message"].is_string() && !body["message"].get<std::string>().empty()) << name;
    }
}

TEST_F(ApiTest, RoutingAndBodyErrorsAnswerJsonMessages) {
    struct Case {
        std::string method, path, body;
        int status;
        std::string message;
    };
    // An unknown path gives 404, while a known path with another method gives 405. Body errors
    // come from the frame's JSON parsing or from the handler's required_string. The two 403 cases
    // come from the path parameter and from a usual body member.
    for (const auto& [method, path, body, status, message] : std::vector<Case>{
             {"GET", "no/such/thing", "", 404, "No such endpoint: GET no/such/thing"},
             {"POST", "whoami", "", 405, "POST is not allowed on whoami"},
             {"DELETE", "echo/UID1", "{not json", 400, "The request body is not valid JSON"},
             {"DELETE", "echo/UID1", "{}", 400, "\"reason\" is missing"},
             {"DELETE", "echo/UID1", R"({"reason":5})", 400, "\"reason\" must be a text, not a number"},
             {"DELETE", "echo/UID1", "[1]", 400, "The request body must be a JSON object"},
             {"DELETE", "echo/UID2", R"({"reason":"x"})", 403, "\"uid\" names another account than the one signed in"},
             {"DELETE", "echo/UID1", R"({"reason":"x","ownerUid":"UID2"})", 403,
              "\"ownerUid\" names another account than the one signed in"},
         }) {
        auto response = call(method, path, token(), body);
        EXPECT_EQ(response.status, status) << method << " " << path << " " << body;
        EXPECT_EQ(json_of(response)["message"], message) << method << " " << path << " " << body;
    }
}

TEST_F(ApiTest, DeleteBodiesAndEncodedSegmentsReachTheHandler) {
    // The empty leading segments are ignored, a DELETE body still reaches the handler, and "user"
    // naming the signed-in uid passes the check. The second call shows that "%31" is decoded to
    // "1" before the uid is compared.
    auto response = call("DELETE", "//echo/UID1", token(), R"({"reason":"done","user":"UID1"})");
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(json_of(response), (nlohmann::json{{"reason", "done"}, {"uid", "UID1"}}));
    EXPECT_EQ(call("DELETE", "echo/UID%31", token(), R"({"reason":"x"})").status, 200);
}

TEST_F(ApiTest, TheFrameRefusesAnotherCompanysTenantBeforeAnyHandlerRuns) {
    // A member the endpoint declares, in the body or the query; the handler never sees it.
    for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
             {"custom-tenant", R"({"companyUid":"UID2"})"},
             {"custom-tenant?companyUid=UID2", ""},
             {"custom-tenant", R"({"companyUid":7})"},
         }) {
        auto response = call("POST", path, token(), body);
        EXPECT_EQ(response.status, 403) << path << " " << body;
        EXPECT_EQ(json_of(response)["message"], "\"companyUid\" names another account than the one signed in");
    }
    EXPECT_EQ(handler_runs_, 0);
    EXPECT_EQ(call("POST", "custom-tenant", token(), R"({"companyUid":"UID1"})").status, 200);
    EXPECT_EQ(handler_runs_, 1);

    // Every registered endpoint that names its tenant refuses a request for another company,
    // whichever handler it has: none can leave the check out.
    for (const auto& endpoint : all_endpoints()) {
        if (endpoint.tenant.members.empty() && endpoint.tenant.path_params.empty()) continue;
        std::string path = endpoint.pattern;
        // The length find('}') - open + 1 covers the whole "{name}" segment, braces included.
        for (auto open = path.find('{'); open != std::string::npos; open = path.find('{'))
            path.replace(open, path.find('}', open) - open + 1, "UID1");
        std::string body;
        if (endpoint.tenant.members.empty()) {
            // Only the first path parameter is switched to UID2, so this assumes that it is the
            // tenant parameter.
            path.replace(path.find("UID1"), 4, "UID2");  // the tenant is the path's parameter
        } else if (endpoint.method == "GET") {
            path += "?" + std::string(endpoint.tenant.members.front()) + "=UID2";
        } else {
            body = nlohmann::json{{std::string(endpoint.tenant.members.back()), "UID2"}}.dump();
        }
        auto response = call(endpoint.method, path, token(), body);
        EXPECT_EQ(response.status, 403) << endpoint.method << " " << path << " " << body;
    }
}

}  // namespace
}  // namespace lc::api
