#include "api/reports/endpoints.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "auth/accounts.hpp"
#include "firestore/documents.hpp"
#include "http/parse.hpp"
#include "services.hpp"

namespace lc::api::reports {
namespace {

using nlohmann::json;

class RecordingExchange final : public http::Exchange {
  public:
    explicit RecordingExchange(http::Request request) : request_(std::move(request)) {}
    const http::Request& request() const override { return request_; }
    void respond(http::Response response) override { response_ = std::move(response); }
    std::shared_ptr<http::Stream> start_stream(int, http::HeaderList) override { return nullptr; }
    bool answered() const override { return response_.has_value(); }
    std::optional<http::Response> response_;

  private:
    http::Request request_;
};

struct Answer {
    int status = 0;
    json body;
};

constexpr std::int64_t in_range = 1'741'543'200;  // 2025-03-09 18:00 UTC

// The operator endpoints over a real engine: the operator, an approved partner, a partner still
// in review, a booker, and an ordinary company that must be refused.
class OperatorEndpointsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto engine = firestore::Engine::open(database_, "tovra-local");
        ASSERT_TRUE(engine);
        engine_ = std::shared_ptr<firestore::Engine>(std::move(*engine));
        services_.provide(engine_);
        const json trip = {
            {"day", in_range},
            {"reservationStatus", "st-confirmed"},
            {"companyProfile", {{"licenses", {{{"name", "TLC"}, {"number", "B00001"}}}}}},
            {"pu",
             {{"formatted_address", "Terminal 4, JFK"},
              {"coordinates", {{"lat", 40.6}, {"lng", -73.7}}}}},
            {"createdAt", "2025-03-08T15:30:00Z"}};
        auto with = [](json base, const json& changes) {
            base.update(changes);
            return base;
        };
        std::vector<std::pair<std::string, json>> documents = {
            {"statuses/st-confirmed", {{"name", "Confirmed"}, {"type", "reservation"}}},
            {"statuses/st-cancelled", {{"name", "Cancelled"}, {"type", "reservation"}}},
            {"statuses/st-assigned", {{"name", "Assigned"}, {"type", "driver"}}},
            {"users/OPER", {{"email", "operator@tovra.local"}}},
            {"users/PART", {{"email", "partner@example.com"}}},
            {"users/WAIT", {{"email", "waiting@example.com"}}},
            {"users/BOOK", {{"email", "booker@example.com"}}},
            {"users/PART/commercial-partner-applications/a1",
             {{"status", "approved"},
              {"companyProfileId", "cp1"},
              {"companyProfileName", "Partner Cars"}}},
            {"users/WAIT/commercial-partner-applications/a2", {{"status", "pending"}}},
            {"users/BOOK/commercial-partner-applications/a3",
             {{"status", "approved"},
              {"applicationType", "driver_booking"},
              {"driverUid", "BOOK"}}},
            {"users/OPER/reservations/own", with(trip, {{"readableId", 1}})},
            {"users/OPER/reservations/late",
             with(trip, {{"readableId", 2}, {"day", in_range + 10 * 86400}})},
            {"users/OPER/reservations/gone",
             with(trip, {{"readableId", 3}, {"reservationStatus", "st-cancelled"}})},
            {"users/PART/reservations/p1", with(trip, {{"readableId", 10}})},
            {"users/WAIT/reservations/w1", with(trip, {{"readableId", 20}})},
            {"users/BOOK/reservations/b1",
             with(trip, {{"readableId", 30},
                         {"autoBookingRequest", {{"requestedByBookerUid", "BOOK"}}}})},
            {"users/PART/reservations/p1/offers/o1",
             {{"status", "st-assigned"},
              {"tlc", {{"number", "5512345"}}},
              {"requestedVehicle", {{"plate", "T1C"}}}}},
        };
        std::vector<firestore::Write> writes;
        for (auto& [path, fields] : documents)
            writes.push_back(firestore::set_write(path, firestore::plain_to_fields(fields)));
        ASSERT_TRUE(engine_->commit(std::move(writes), firestore::Caller::server_side()));
    }

    Answer call(const std::string& path, const std::string& uid, const std::string& email) {
        http::Request request;
        request.method = "GET";
        EXPECT_TRUE(http::split_target("/tovra-local/us-central1/api/" + path, request));
        const auto now = auth::system_seconds();
        const std::string token = key_.sign({{"iss", auth::issuer_for("tovra-local")},
                                             {"aud", "tovra-local"},
                                             {"sub", uid},
                                             {"user_id", uid},
                                             {"iat", now},
                                             {"auth_time", now},
                                             {"exp", now + 600},
                                             {"email", email},
                                             {"role", "company-admin"},
                                             {"activeRole", "company-admin"}});
        request.headers.emplace_back("Authorization", "Bearer " + token);
        auto exchange = std::make_shared<RecordingExchange>(std::move(request));
        api_.handle(exchange);
        EXPECT_TRUE(exchange->response_) << path;
        if (!exchange->response_) return {};
        return {exchange->response_->status,
                json::parse(exchange->response_->body, nullptr, false)};
    }

    const std::string range = "?from=" + std::to_string(in_range - 3600) +
                              "&to=" + std::to_string(in_range + 3600) +
                              "&includeReportDetails=true";
    boost::asio::io_context io_;
    http::Router router_{io_.get_executor()};
    store::Database database_ = store::Database::open(":memory:").value();
    auth::SigningKey key_ = auth::SigningKey::generate();
    auth::TokenVerifier verifier_{key_.public_key(), "tovra-local"};
    Logger log_;
    Services services_{router_, database_, verifier_, key_, "tovra-local", "/nonexistent", log_};
    std::shared_ptr<firestore::Engine> engine_;
    Api api_{services_, endpoints()};
};

TEST_F(OperatorEndpointsTest, RefusesEveryoneButTheOperator) {
    for (const auto& path : {"admin/commercial-partner-reservations" + range,
                             std::string("admin/commercial-partners")}) {
        for (const auto& [uid, email] : std::vector<std::pair<std::string, std::string>>{
                 {"PART", "partner@example.com"},
                 {"OPER", "operator@tovra.local.evil.com"},
                 {"OPER", ""}}) {
            const auto answer = call(path, uid, email);
            EXPECT_EQ(answer.status, 403) << path << " as " << email;
            EXPECT_FALSE(answer.body.contains("reservations") ||
                         answer.body.contains("applications"));
        }
    }
}

TEST_F(OperatorEndpointsTest, CollectsTripsUnderTheOperatorsBaseWithTheirTlcRows) {
    const auto answer =
        call("admin/commercial-partner-reservations" + range, "OPER", "  Operator@Tovra.local ");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    std::map<int, json> by_number;
    for (const auto& row : answer.body.at("reservations"))
        by_number[row.at("readableId").get<int>()] = row;
    // Not the late trip, the cancelled one, nor the partner still in review.
    EXPECT_EQ(by_number.size(), 3u);
    ASSERT_TRUE(by_number.count(1) && by_number.count(10) && by_number.count(30));
    EXPECT_FALSE(by_number[1].contains("commercialPartnerMirror"));
    EXPECT_EQ(by_number[10].at("commercialPartnerMirror").at("sourceType"), "commercial_partner");
    EXPECT_EQ(by_number[10].at("commercialPartnerMirror").at("companyProfileId"), "cp1");
    EXPECT_EQ(by_number[30].at("commercialPartnerMirror").at("sourceType"),
              "driver_owned_customer");
    EXPECT_EQ(by_number[30].at("commercialPartnerMirror").at("bookerUid"), "BOOK");
    const json& row = by_number[10].at("reportTlcRow");
    EXPECT_EQ(row.at("pickup_date"), "03-09-2025");
    EXPECT_EQ(row.at("pickup_time"), "14:00:00");
    EXPECT_EQ(row.at("pickup_location_type"), "Airport");
    EXPECT_EQ(row.at("TLC_drivers_license_number"), "5512345");
    EXPECT_EQ(row.at("license_plate"), "T1C");
    EXPECT_EQ(row.at("request_time"), "10:30:00");
}

TEST_F(OperatorEndpointsTest, RefusesARangeThatIsNotUnixSeconds) {
    EXPECT_EQ(
        call("admin/commercial-partner-reservations?from=abc&to=5", "OPER", "operator@tovra.local")
            .status,
        400);
    EXPECT_EQ(
        call("admin/commercial-partner-reservations?from=9&to=5", "OPER", "operator@tovra.local")
            .status,
        400);
    EXPECT_EQ(
        call("admin/commercial-partner-reservations?to=5", "OPER", "operator@tovra.local").status,
        400);
}

TEST_F(OperatorEndpointsTest, ListsEveryTenantsApplications) {
    const auto answer = call("admin/commercial-partners", "OPER", "operator@tovra.local");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.at("applications").size(), 3u);
}

}  // namespace
}  // namespace lc::api::reports
