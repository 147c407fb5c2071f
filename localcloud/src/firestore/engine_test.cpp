#include <filesystem>

#include <gtest/gtest.h>

#include "firestore/documents.hpp"
#include "firestore/watch.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("lc-firestore-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        reopen();
    }
    void TearDown() override {
        engine_.reset();
        database_.reset();
        std::filesystem::remove_all(directory_);
    }
    void reopen() {
        engine_.reset();
        database_.reset();
        database_ = std::make_unique<store::Database>(*store::Database::open(directory_ / "cloud.db"));
        auto engine = Engine::open(*database_, "p");
        ASSERT_TRUE(engine) << engine.error().message;
        engine_ = std::move(*engine);
    }
    Engine& engine() { return *engine_; }

    std::filesystem::path directory_;
    std::unique_ptr<store::Database> database_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(EngineTest, AFailedBatchLeavesNothingAndTellsNoListener) {
    int events = 0;
    engine().observe([&](const CommitEvent&) { ++events; });
    std::vector<Write> batch;
    batch.push_back(set_write("users/u1/communities/c1", plain_to_fields({{"name", "North"}})));
    batch.push_back(update_write("users/u1/communities/missing", plain_to_fields({{"name", "x"}}), {*parse_field_path("name")}));
    const auto result = engine().commit(std::move(batch), Caller::account("u1"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Code::NotFound);
    EXPECT_EQ(engine().find("users/u1/communities/c1"), nullptr);
    EXPECT_EQ(events, 0);
    reopen();
    EXPECT_EQ(engine().find("users/u1/communities/c1"), nullptr);
}

TEST_F(EngineTest, CommittedDocumentsSurviveAReopenWithTheirTimes) {
    std::vector<Write> batch;
    Write write = set_write("users/u1/reports/r1", plain_to_fields({{"name", "May"}, {"n", 1}}));
    write.transforms.push_back({*parse_field_path("createdAt"), Transform::Kind::ServerTime, {}});
    batch.push_back(std::move(write));
    const auto result = engine().commit(std::move(batch), Caller::account("u1"));
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->write_results.size(), 1u);
    EXPECT_EQ(result->write_results[0].transform_results, std::vector<Value>{timestamp_value(result->commit_time)});
    const Document before = *engine().get("users/u1/reports/r1");
    reopen();
    const auto after = engine().get("users/u1/reports/r1");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->fields, before.fields);
    EXPECT_EQ(after->update_time, result->commit_time);
    EXPECT_GT(engine().read_time(), result->commit_time) << "times keep rising across restarts";
}

TEST_F(EngineTest, ListenerSeesEachBatchAsOneSnapshotAndDocumentsLeavingTheQuery) {
    std::vector<json> messages;
    WatchStream watch(engine(), Caller::account("u1"), [&](json message) { messages.push_back(std::move(message)); });
    ASSERT_TRUE(engine().commit({set_write("users/u1/docs-library/a", plain_to_fields({{"order", 1}}))},
                                Caller::account("u1")));
    watch.handle(json::parse(R"({"addTarget":{"targetId":2,"query":{
        "parent":"projects/p/databases/(default)/documents/users/u1",
        "structuredQuery":{"from":[{"collectionId":"docs-library"}],"orderBy":[{"field":{"fieldPath":"order"}}]}}}})"));
    const auto types = [&] {
        std::vector<std::string> out;
        for (const auto& message : messages) {
            if (message.contains("targetChange")) {
                out.push_back(message["targetChange"].value("targetChangeType", std::string()) +
                              (message["targetChange"].contains("targetIds") ? "" : "*"));
            } else {
                out.push_back(message.begin().key() + ":" +
                              std::string(document_id_of(message.begin()->contains("document") &&
                                                                 (*message.begin())["document"].is_object()
                                                             ? (*message.begin())["document"]["name"].get<std::string>()
                                                             : (*message.begin())["document"].get<std::string>())));
            }
        }
        messages.clear();
        return out;
    };
    EXPECT_EQ(types(), (std::vector<std::string>{"ADD", "RESET", "documentChange:a", "CURRENT", "NO_CHANGE*"}));

    // One batch: a new document, an update that drops "a" out of the ordered query, a delete.
    ASSERT_TRUE(engine().commit({set_write("users/u1/docs-library/b", plain_to_fields({{"order", 2}})),
                                 set_write("users/u1/docs-library/c", plain_to_fields({{"order", 3}}))},
                                Caller::account("u1")));
    messages.clear();
    std::vector<Write> batch;
    batch.push_back(set_write("users/u1/docs-library/a", plain_to_fields({{"name", "no order any more"}})));
    batch.push_back(delete_write("users/u1/docs-library/b"));
    batch.push_back(update_write("users/u1/docs-library/c", plain_to_fields({{"order", 9}}), {*parse_field_path("order")}));
    ASSERT_TRUE(engine().commit(std::move(batch), Caller::account("u1")));
    EXPECT_EQ(types(), (std::vector<std::string>{"documentRemove:a", "documentDelete:b", "documentChange:c", "NO_CHANGE*"}));

    // Writes elsewhere produce nothing for this stream.
    ASSERT_TRUE(engine().commit({set_write("users/u1/reports/r", {})}, Caller::account("u1")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(EngineTest, TargetsOutsideTheAccountAreRemovedWithPermissionDenied) {
    std::vector<json> messages;
    WatchStream watch(engine(), Caller::account("u1"), [&](json message) { messages.push_back(std::move(message)); });
    watch.handle(json::parse(R"({"addTarget":{"targetId":4,"documents":{"documents":["projects/p/databases/(default)/documents/users/u2"]}}})"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["targetChange"]["targetChangeType"], "REMOVE");
    EXPECT_EQ(messages[0]["targetChange"]["cause"]["code"], 7);
    EXPECT_EQ(watch.target_count(), 0u);
}

}  // namespace
}  // namespace lc::firestore
