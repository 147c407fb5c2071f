#pragma once
// The company API in a test: a real document engine over an in-memory SQLite store, the given
// endpoint table, and requests made in process with ID tokens the harness signs. Fixtures
// derive from ApiHarness and keep their own short `call` for what their requests share.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/framework.hpp"
#include "firestore/documents.hpp"
#include "http/parse.hpp"
#include "services.hpp"

namespace lc::api::test_support {

// Captures the one answer; the company API never streams.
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

struct Answer {
    int status = 0;
    nlohmann::json body;   // parsed; discarded (not JSON) for file answers
    std::string raw;       // the bytes as sent
    http::HeaderList headers;
};

class ApiHarness : public ::testing::Test {
  protected:
    explicit ApiHarness(std::vector<Endpoint> endpoints) : api_(services_, std::move(endpoints)) {
        engine_ = std::shared_ptr<firestore::Engine>(
            firestore::Engine::open(database_, "tovra-local").value());
        services_.set_engine(engine_);
    }

    // A signed ID token of a company administrator.
    std::string token(const std::string& uid, const std::string& email = "") const {
        const auto now = auth::system_seconds();
        return key_.sign({{"iss", auth::issuer_for("tovra-local")},
                          {"aud", "tovra-local"},
                          {"sub", uid},
                          {"user_id", uid},
                          {"iat", now},
                          {"auth_time", now},
                          {"exp", now + 600},
                          {"email", email.empty() ? "admin@" + uid + ".example" : email},
                          {"role", "company-admin"},
                          {"activeRole", "company-admin"}});
    }

    // `path` is relative to the API base; a null body sends none.
    static http::Request api_request(const std::string& method, const std::string& path,
                                     const nlohmann::json& body = nullptr) {
        http::Request request;
        request.method = method;
        EXPECT_TRUE(http::split_target("/tovra-local/us-central1/api/" + path, request));
        if (!body.is_null()) request.body = body.dump();
        return request;
    }

    // Answers a request as `uid` through the API, or through the server's router.
    Answer send(http::Request request, const std::string& uid, const std::string& email = "") {
        request.headers.emplace_back("Authorization", "Bearer " + token(uid, email));
        return answer(std::move(request), false);
    }
    Answer answer(http::Request request, bool through_router) {
        const std::string target = request.method + " " + request.raw_path;
        auto exchange = std::make_shared<RecordingExchange>(std::move(request));
        if (through_router) {
            router_.dispatch(exchange);
        } else {
            api_.handle(exchange);
        }
        EXPECT_TRUE(exchange->response_) << target;
        if (!exchange->response_) return {};
        return {exchange->response_->status,
                nlohmann::json::parse(exchange->response_->body, nullptr, false),
                exchange->response_->body, exchange->response_->headers};
    }

    // Stores plain documents (path, members) in one server-side commit.
    void seed(const std::vector<std::pair<std::string, nlohmann::json>>& documents) {
        std::vector<firestore::Write> writes;
        for (const auto& [path, fields] : documents)
            writes.push_back(firestore::set_write(path, firestore::plain_to_fields(fields)));
        ASSERT_TRUE(engine_->commit(std::move(writes), firestore::Caller::server_side()));
    }

    boost::asio::io_context io_;
    http::Router router_{io_.get_executor()};
    store::Database database_ = store::Database::open(":memory:").value();
    auth::SigningKey key_ = auth::SigningKey::generate();
    auth::TokenVerifier verifier_{key_.public_key(), "tovra-local"};
    Logger log_;
    Services services_{router_, database_, verifier_, key_, "tovra-local", "/nonexistent", log_};
    std::shared_ptr<firestore::Engine> engine_;
    Api api_;
};

}  // namespace lc::api::test_support
