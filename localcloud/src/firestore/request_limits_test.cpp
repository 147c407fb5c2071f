// Hostile request shapes: bodies nested deep enough to exhaust the stack, and queries over
// Firestore's limits on comparison values and disjunctions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "auth/tokens.hpp"
#include "firestore/documents.hpp"
#include "firestore/query.hpp"
#include "firestore/query_limits.hpp"
#include "firestore/rest.hpp"
#include "firestore/webchannel_framing.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

class RestLimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("lc-rest-limits-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        database_ =
            std::make_unique<store::Database>(*store::Database::open(directory_ / "cloud.db"));
        auto engine = Engine::open(*database_, "p");
        ASSERT_TRUE(engine) << engine.error().message;
        engine_ = std::move(*engine);
    }
    void TearDown() override {
        engine_.reset();
        database_.reset();
        std::filesystem::remove_all(directory_);
    }
    http::Response post(const std::string& call, std::string body) {
        http::Request request;
        request.method = "POST";
        request.path = "/v1/projects/p/databases/(default)/documents" + call;
        request.body = std::move(body);
        const auto now = auth::system_seconds();
        request.headers = {{"Authorization", "Bearer " + key_.sign({{"iss", auth::issuer_for("p")},
                                                                    {"aud", "p"},
                                                                    {"sub", "u1"},
                                                                    {"user_id", "u1"},
                                                                    {"iat", now},
                                                                    {"auth_time", now},
                                                                    {"exp", now + 3600}})}};
        return handle_rest(*engine_, verifier_, request);
    }

    std::filesystem::path directory_;
    std::unique_ptr<store::Database> database_;
    std::unique_ptr<Engine> engine_;
    auth::SigningKey key_ = auth::SigningKey::generate();
    auth::TokenVerifier verifier_{key_.public_key(), "p"};
};

TEST_F(RestLimitsTest, DeeplyNestedBodiesAreRefusedWithoutCrashing) {
    // 200 000 levels once ended the process with a stack overflow while the body was copied.
    const std::string deep = nested_arrays(200000);
    for (const auto& [call, body] : std::vector<std::pair<std::string, std::string>>{
             {":runQuery", R"({"structuredQuery":)" + deep + "}"},
             {":batchGet", R"({"documents":)" + deep + "}"},
             {":commit", R"({"writes":)" + deep + "}"},
             {":runAggregationQuery", R"({"structuredAggregationQuery":)" + deep + "}"}}) {
        const auto answer = post(call, body);
        EXPECT_EQ(answer.status, 400) << call << ": " << answer.body;
    }
}

TEST_F(RestLimitsTest, DocumentsNestedAsDeepAsFirestoreAllowsAreStillAccepted) {
    // Twenty levels of maps: Firestore's own limit on a document's depth.
    json value = {{"stringValue", "leaf"}};
    for (int level = 0; level < 19; ++level) value = {{"mapValue", {{"fields", {{"m", value}}}}}};
    const json commit = {
        {"writes",
         {{{"update",
            {{"name", "projects/p/databases/(default)/documents/users/u1/reports/deep"},
             {"fields", {{"m", value}}}}}}}}};
    const auto answer = post(":commit", commit.dump());
    EXPECT_EQ(answer.status, 200) << answer.body;
}

TEST(WebChannelLimits, DeeplyNestedMessagesAreRefused) {
    const auto parsed =
        webchannel::parse_forward_body("count=1&ofs=0&req0___data__=" + nested_arrays(200000));
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().code, Code::InvalidArgument);
}

json list_of(std::size_t size) {
    json values = json::array();
    for (std::size_t i = 0; i < size; ++i) values.push_back({{"integerValue", std::to_string(i)}});
    return {{"arrayValue", {{"values", values}}}};
}

json field_filter(const std::string& op, const json& value, const std::string& field = "n") {
    return {{"fieldFilter", {{"field", {{"fieldPath", field}}}, {"op", op}, {"value", value}}}};
}

json composite(const std::string& op, const json& filters) {
    return {{"compositeFilter", {{"op", op}, {"filters", filters}}}};
}

tl::expected<Query, Error> query_where(const json& where) {
    return parse_query({{"from", {{{"collectionId", "c"}}}}, {"where", where}}, "",
                       DatabaseId{"p"});
}

TEST(QueryLimits, FollowFirestoreOnListsAndDisjunctions) {
    struct Case {
        const char* name;
        json where;
        std::string refusal;  // empty: accepted
    };
    const json two_way_or =
        composite("OR", {field_filter("EQUAL", list_of(1)["arrayValue"]["values"][0]),
                         field_filter("EQUAL", list_of(1)["arrayValue"]["values"][0], "m")});
    const Case cases[] = {
        {"in at the limit", field_filter("IN", list_of(30)), ""},
        {"in over the limit", field_filter("IN", list_of(31)),
         "'IN' supports up to 30 comparison values."},
        {"in of 80 000 values", field_filter("IN", list_of(80000)),
         "'IN' supports up to 30 comparison values."},
        {"array-contains-any over", field_filter("ARRAY_CONTAINS_ANY", list_of(31)),
         "'ARRAY_CONTAINS_ANY' supports up to 30 comparison values."},
        {"not-in at the limit", field_filter("NOT_IN", list_of(10)), ""},
        {"not-in over", field_filter("NOT_IN", list_of(11)),
         "'NOT_IN' supports up to 10 comparison values."},
        {"and of in 15 and a two-way or",
         composite("AND", {field_filter("IN", list_of(15)), two_way_or}), ""},
        {"and of in 16 and a two-way or",
         composite("AND", {field_filter("IN", list_of(16), "m"), two_way_or}), "disjunctions"},
        {"and of two in 6",
         composite("AND", {field_filter("IN", list_of(6)),
                           field_filter("ARRAY_CONTAINS_ANY", list_of(6), "m")}),
         "disjunctions"},
    };
    for (const auto& c : cases) {
        const auto query = query_where(c.where);
        if (c.refusal.empty()) {
            EXPECT_TRUE(query) << c.name << ": " << (query ? "" : query.error().message);
        } else {
            ASSERT_FALSE(query) << c.name;
            EXPECT_EQ(query.error().code, Code::InvalidArgument) << c.name;
            EXPECT_NE(query.error().message.find(c.refusal), std::string::npos)
                << c.name << ": " << query.error().message;
        }
    }
}

TEST(QueryLimits, CountsDisjunctionsWithoutOverflowing) {
    // Fourteen 30-value lists in one AND would overflow a plain 64-bit product (30^14).
    json filters = json::array();
    for (int i = 0; i < 14; ++i)
        filters.push_back(field_filter("IN", list_of(30), "f" + std::to_string(i)));
    const auto parsed = query_where(composite("AND", filters));
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().message.find("disjunctions"), std::string::npos);
}

}  // namespace
}  // namespace lc::firestore
