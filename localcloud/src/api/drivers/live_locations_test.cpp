/*
 * Tests the live-location endpoint and the position hook against an in-memory database. Each SetUp
 * seeds statuses, linked users, positions and reservations in one server-side commit before any
 * request. live() sends a signed GET straight to the Api object. hook() goes through the router,
 * where register_test_hooks placed the hook route. Tokens are signed with the fixture's own key,
 * so its verifier accepts them. by_uid indexes answers by driver uid, so assertions do not depend
 * on list order.
 */
#include "api/drivers/live_locations.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "api/activity/notifications.hpp"
#include "api/drivers/endpoints.hpp"
#include "api/testing/api_harness.hpp"
#include "firestore/documents.hpp"
#include "firestore/value.hpp"
#include "http/parse.hpp"
#include "services.hpp"

namespace lc::api::drivers {
namespace {

using nlohmann::json;

using test_support::Answer;
using test_support::RecordingExchange;

// The company UID1 links four drivers and a dispatcher; UID2 links one driver of its own.
class LiveLocationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Opens the engine over the in-memory database_ member, which is already constructed when
        // SetUp runs.
        auto engine = firestore::Engine::open(database_, "tovra-local");
        ASSERT_TRUE(engine);
        engine_ = std::shared_ptr<firestore::Engine>(std::move(*engine));
        services_.set_engine(engine_);
        // The test_hooks flag is set on services before the hook is registered on the router.
        services_.test_hooks = true;
        register_test_hooks(services_);
        // Times are relative to the real clock, so the ten-minute threshold still holds when the
        // handler reads now again: fresh is 2 minutes old, old is 11.
        const auto now = activity::now_millis();
        const auto minute = std::int64_t{60'000};
        std::vector<firestore::Write> writes;
        auto add = [&](const std::string& path, const json& fields) {
            writes.push_back(firestore::set_write(path, firestore::plain_to_fields(fields)));
        };
        // The status names decide what is working: st-picked and st-way are working states,
        // st-dropped is not.
        add("statuses/st-picked", {{"name", "Picked up"}, {"type", "trip"}});
        add("statuses/st-way", {{"name", "On the way"}, {"type", "trip"}});
        add("statuses/st-dropped", {{"name", "Dropped off"}, {"type", "trip"}});
        for (const char* uid : {"fresh", "old", "paused", "silent", "working"}) {
            add(std::string("users/UID1/linked-users/") + uid,
                {{"uid", uid},
                 {"role", " Driver "},
                 {"displayName", std::string(uid) + " driver"},
                 {"email", std::string(uid) + "@drivers.example"}});
        }
        // A dispatcher of UID1 and a driver of UID2 both get positions, yet neither may appear in
        // UID1's list.
        add("users/UID1/linked-users/grace", {{"uid", "grace"}, {"role", "dispatcher"}});
        add("users/UID2/linked-users/theirs", {{"uid", "theirs"}, {"role", "driver"}});
        // Positions cover each case: fresh is recent, old is past the threshold, paused has
        // sharing off with a current time, working carries an address, and silent gets none.
        writes.push_back(position_write("fresh", {40.75, -73.99, now - 2 * minute, true, ""}));
        writes.push_back(position_write("old", {40.70, -73.95, now - 11 * minute, true, ""}));
        writes.push_back(position_write("paused", {40.71, -73.96, now, false, ""}));
        writes.push_back(position_write("working", {40.64, -73.78, now, true, "JFK Terminal 4"}));
        writes.push_back(position_write("grace", {40.0, -74.0, now, true, ""}));
        writes.push_back(position_write("theirs", {40.0, -74.0, now, true, ""}));
        // r-done is a finished trip assigned to fresh, so fresh still has a null activeJob.
        add("users/UID1/reservations/r-done", {{"readableId", 1001},
                                               {"tripStatus", "st-dropped"},
                                               {"assignedDriver", {{"uid", "fresh"}}}});
        // r-live is UID1's only trip under way, in the picked-up state, so working gets an orange
        // marker and this job.
        add("users/UID1/reservations/r-live",
            {{"readableId", 1002},
             {"tripStatus", "st-picked"},
             {"assignedDriver", {{"uid", "working"}}},
             {"companyProfile", {{"id", "p1"}, {"name", "Hudson Crown"}}},
             {"pu",
              {{"formatted_address", "JFK"}, {"coordinates", {{"lat", 40.64}, {"lng", -73.78}}}}},
             {"do",
              {{"formatted_address", "Midtown"},
               {"coordinates", {{"lat", 40.75}, {"lng", -73.98}}}}}});
        // Another company's trip with the same driver never shows here.
        add("users/UID2/reservations/r-other",
            {{"readableId", 7}, {"tripStatus", "st-way"}, {"assignedDriver", {{"uid", "fresh"}}}});
        ASSERT_TRUE(engine_->commit(std::move(writes), firestore::Caller::server_side()));
    }

    // through_router picks the router, where test hooks live, or Api::handle directly. No response
    // gives an empty Answer. A body that is not JSON parses to a discarded value without throwing.
    Answer respond(http::Request request, bool through_router) {
        auto exchange = std::make_shared<RecordingExchange>(std::move(request));
        if (through_router)
            router_.dispatch(exchange);
        else
            api_.handle(exchange);
        if (!exchange->response_) return {};
        return {exchange->response_->status,
                json::parse(exchange->response_->body, nullptr, false)};
    }

    Answer live(const std::string& query, const std::string& uid = "UID1") {
        http::Request request;
        request.method = "GET";
        // The path's first segment must equal the project id that Api::base puts into the prefix.
        EXPECT_TRUE(http::split_target(
            "/tovra-local/us-central1/api/drivers/live-locations" + query, request));
        request.headers.emplace_back("Authorization", "Bearer " + token(uid));
        return respond(std::move(request), false);
    }

    Answer hook(const json& body) {
        http::Request request;
        request.method = "POST";
        EXPECT_TRUE(http::split_target("/__tovra/test/driver-positions", request));
        request.body = body.dump();
        return respond(std::move(request), true);
    }

    std::map<std::string, json> by_uid(const Answer& answer) {
        std::map<std::string, json> drivers;
        for (const auto& driver : answer.body.at("drivers")) drivers[driver.at("uid")] = driver;
        return drivers;
    }

    std::string token(const std::string& uid) {
        const auto now = auth::system_seconds();
        // Issuer and audience follow the project id, as the verifier expects. The email
        // admin@<uid>.example lets the case-insensitive ownerEmail check pass for the signed-in
        // company.
        return key_.sign({{"iss", auth::issuer_for("tovra-local")},
                          {"aud", "tovra-local"},
                          {"sub", uid},
                          {"user_id", uid},
                          {"iat", now},
                          {"auth_time", now},
                          {"exp", now + 600},
                          {"email", "admin@" + uid + ".example"},
                          {"role", "company-admin"},
                          {"activeRole", "company-admin"}});
    }

    // Member order matters: io_ precedes router_, database_ and key_ precede verifier_ and
    // services_, and services_ precedes api_, which is built from it.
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

TEST_F(LiveLocationsTest, LinkedDriversWithStatusColourAndActiveJob) {
    // ownerEmail differs in case from the token's email and must still pass.
    const auto answer = live("?ownerUid=UID1&ownerEmail=Admin@UID1.example");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    auto drivers = by_uid(answer);
    // Dispatchers and other companies' drivers stay out.
    ASSERT_EQ(drivers.size(), 5u) << answer.body.dump();
    struct Case {
        const char* uid;
        const char* status;
        json colour;
        bool positioned;
    };
    // One row per seeded driver; markerColor is null only where no position exists, and sharing is
    // true exactly for the sharing status.
    for (const auto& [uid, status, colour, positioned] : std::initializer_list<Case>{
             {"fresh", "sharing", "green", true},
             {"old", "stale", "red", true},         // last report older than the threshold
             {"paused", "stale", "red", true},      // sharing switched off: last position kept
             {"silent", "missing", json(), false},  // never reported
             {"working", "sharing", "orange", true},
         }) {
        const auto& driver = drivers.at(uid);
        EXPECT_EQ(driver.at("liveLocationStatus"), status) << uid;
        EXPECT_EQ(driver.value("markerColor", json()), colour) << uid;
        EXPECT_EQ(driver.contains("position"), positioned) << uid;
        EXPECT_EQ(driver.at("sharing"), std::string(status) == "sharing") << uid;
    }
    // The stored position is returned as given.
    EXPECT_EQ(drivers.at("fresh").at("position"), (json{{"lat", 40.75}, {"lng", -73.99}}));
    // Only a trip under way of this company is an active job.
    EXPECT_TRUE(drivers.at("fresh").at("activeJob").is_null());
    // The active job carries the reservation id, the label from the status document and the pickup
    // fields copied from the reservation.
    const auto& job = drivers.at("working").at("activeJob");
    EXPECT_EQ(job.at("id"), "r-live");
    EXPECT_EQ(job.at("readableId"), 1002);
    EXPECT_EQ(job.at("tripStatusLabel"), "Picked up");
    EXPECT_EQ(job.at("companyProfileName"), "Hudson Crown");
    EXPECT_EQ(job.at("pu").at("formatted_address"), "JFK");
    EXPECT_EQ(drivers.at("working").at("formattedAddress"), "JFK Terminal 4");
}

TEST_F(LiveLocationsTest, AnotherCompanyIsRefused) {
    // Signed in as UID1, each query names UID2: ownerUid fails the framework's tenant check, and
    // ownerEmail fails the handler's own check.
    for (const char* query : {"?ownerUid=UID2", "?ownerEmail=admin@UID2.example"}) {
        const auto answer = live(query);
        EXPECT_EQ(answer.status, 403) << query;
        EXPECT_FALSE(answer.body.contains("drivers")) << query;
    }
    // UID2 sees only its own driver.
    EXPECT_EQ(by_uid(live("?ownerUid=UID2", "UID2")).size(), 1u);
}

TEST_F(LiveLocationsTest, AReportedPositionMovesTheDriverAndRevivesAStaleOne) {
    // The report for old carries no time, so it is stamped now and becomes sharing again.
    ASSERT_EQ(hook({{"driverUid", "old"}, {"lat", 40.7812}, {"lng", -73.9665}}).status, 200);
    // silent reports with sharing off, so it moves from missing to stale.
    ASSERT_EQ(
        hook({{"driverUid", "silent"}, {"lat", 40.6}, {"lng", -74.1}, {"sharing", false}}).status,
        200);
    auto drivers = by_uid(live(""));
    EXPECT_EQ(drivers.at("old").at("liveLocationStatus"), "sharing");
    EXPECT_EQ(drivers.at("old").at("position"), (json{{"lat", 40.7812}, {"lng", -73.9665}}));
    EXPECT_EQ(drivers.at("silent").at("liveLocationStatus"), "stale");

    // Out-of-range latitude, a slashed uid, a numeric string and a non-integer time must each be
    // refused with 400.
    for (const json& bad :
         {json{{"driverUid", "old"}, {"lat", 91}, {"lng", 0}},
          json{{"driverUid", "../x"}, {"lat", 1}, {"lng", 1}},
          json{{"driverUid", "old"}, {"lat", "40"}, {"lng", 1}},
          json{{"driverUid", "old"}, {"lat", 1}, {"lng", 1}, {"updatedAtMillis", "soon"}}}) {
        EXPECT_EQ(hook(bad).status, 400) << bad.dump();
    }
}

}  // namespace
}  // namespace lc::api::drivers
