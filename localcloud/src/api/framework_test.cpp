#include "api/framework.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "api/routes.hpp"
#include "firestore/documents.hpp"
#include "auth/base64url.hpp"
#include "http/parse.hpp"
#include "services.hpp"

namespace lc::api {
namespace {

// Captures the one answer; a stream is never expected from the company API.
class RecordingExchange final : public http::Exchange {
public:
    explicit RecordingExchange(http::Request request) : request_(std::move(request)) {}
    const http::Request& request() const override { return request_; }
    void respond(http::Response response) override {
        EXPECT_FALSE(response_) << "answered twice";
        response_ = std::move(response);
    }
    std::shared_ptr<http::Stream> start_stream(int, http::HeaderList) override {
        ADD_FAILURE() << "unexpected stream";
        return nullptr;
    }
    bool answered() const override { return response_.has_value(); }
    std::optional<http::Response> response_;

private:
    http::Request request_;
};

class ApiTest : public ::testing::Test {
protected:
    http::Response call(std::string method, std::string path, std::optional<std::string> token,
                        std::string body = "") {
        http::Request request;
        request.method = std::move(method);
        EXPECT_TRUE(http::split_target("/tovra-local/us-central1/api/" + path, request));
        if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
        request.body = std::move(body);
        auto exchange = std::make_shared<RecordingExchange>(std::move(request));
        api_.handle(exchange);
        EXPECT_TRUE(exchange->response_);
        return exchange->response_.value_or(http::Response{});
    }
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

    boost::asio::io_context io_;
    http::Router router_{io_.get_executor()};
    store::Database database_ = store::Database::open(":memory:").value();
    auth::SigningKey key_ = auth::SigningKey::generate();
    auth::TokenVerifier verifier_{key_.public_key(), "tovra-local"};
    Logger log_;
    Services services_{router_, database_, verifier_, key_, "tovra-local", "/nonexistent", log_};
    Api api_{services_, [] {
                 auto endpoints = all_endpoints();
                 endpoints.push_back({"DELETE", "echo/{uid}", [](Context& context) -> Reply {
                                          if (auto tenant = check_tenant(context, tenant_members, {"uid"}); !tenant) {
                                              return tl::unexpected(tenant.error());
                                          }
                                          auto reason = required_string(context.body, "reason");
                                          if (!reason) return tl::unexpected(reason.error());
                                          return ok({{"reason", *reason}, {"uid", context.param("uid")}});
                                      }});
                 return endpoints;
             }()};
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
    services_.provide(std::shared_ptr<firestore::Engine>(
        firestore::Engine::open(database_, "tovra-local").value()));
    auto* engine = services_.find<firestore::Engine>();
    auto fields = firestore::plain_to_fields(nlohmann::json{
        {"code", "TV-DOC"},
        {"fleet", nlohmann::json::array({{{"plate", "T123"}, {"seats", {{"rear", 3}}}}})},
        {"areas", nlohmann::json::array({{{"name", "JFK"}}})}});
    ASSERT_TRUE(engine->commit({firestore::set_write("users/UID1", fields)}, firestore::Caller::server_side()));
    auto response = call("GET", "whoami", token());
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(json_of(response)["code"], "TV-DOC");
}

TEST_F(ApiTest, EveryRequestWithoutAValidTokenGets401WithAMessage) {
    auto foreign = auth::SigningKey::generate();
    const std::string good = token();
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
    auto response = call("DELETE", "//echo/UID1", token(), R"({"reason":"done","user":"UID1"})");
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(json_of(response), (nlohmann::json{{"reason", "done"}, {"uid", "UID1"}}));
    EXPECT_EQ(call("DELETE", "echo/UID%31", token(), R"({"reason":"x"})").status, 200);
}

}  // namespace
}  // namespace lc::api
