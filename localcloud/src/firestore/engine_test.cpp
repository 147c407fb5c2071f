/*
 * Tests the engine and its REST front end against a real database kept in a temporary directory
 * for each test. EngineTest opens a store::Database and an Engine over it. reopen drops both and
 * opens them again, so a test can check what actually reached disk. The engine tests cover batch
 * atomicity, verify-only commits, times that survive a restart, and how a WatchStream reports one
 * batch. RestTest adds signed tokens and sends requests through handle_rest, checking the JSON
 * forms and the HTTP status that each failure maps to.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "auth/tokens.hpp"
#include "firestore/documents.hpp"
#include "firestore/rest.hpp"
#include "firestore/watch.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process id and the test name, so concurrent runs and separate tests
        // never share a database; leftovers from an earlier run are removed first.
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
    // The engine is reset before the database because Engine::open was given a reference to it;
    // TearDown keeps the same order.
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

// The second write updates a document that does not exist, so the whole batch fails with NotFound.
// The first write is not visible, no observer fires, and after a reopen the document is still
// absent.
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

TEST_F(EngineTest, VerifyWritesCheckWithoutWritingAndDeleteThenUpdateIsInvalid) {
    ASSERT_TRUE(engine().commit({set_write("users/u1/communities/c1", plain_to_fields({{"name", "North"}}))},
                                Caller::account("u1")));
    const Timestamp written = engine().find("users/u1/communities/c1")->update_time;
    int events = 0;
    engine().observe([&](const CommitEvent&) { ++events; });
    // Builds a Verify write; as the calls below use it, Precondition's first member requires
    // existence or absence and its second an exact update time.
    const auto verify = [](std::string path, Precondition precondition) {
        Write write;
        write.kind = Write::Kind::Verify;
        write.path = std::move(path);
        write.precondition = precondition;
        return write;
    };

    // A transaction that only read: its verify passes, nothing is written and no listener is told.
    auto read_only = engine().commit({verify("users/u1/communities/c1", {std::nullopt, written})}, Caller::account("u1"));
    ASSERT_TRUE(read_only) << read_only.error().message;
    EXPECT_EQ(engine().find("users/u1/communities/c1")->update_time, written);
    // The document changed since the transaction read it.
    auto stale =
        engine().commit({verify("users/u1/communities/c1", {std::nullopt, Timestamp{1, 0}})}, Caller::account("u1"));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().code, Code::FailedPrecondition);
    // Another account's document cannot be verified.
    auto foreign = engine().commit({verify("users/u2/communities/c1", {false, std::nullopt})}, Caller::account("u1"));
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().code, Code::PermissionDenied);
    // No observer fired: the verify-only commit returns before telling anyone, and the refused
    // ones stop even earlier.
    EXPECT_EQ(events, 0);

    // The delete removes the document within the batch, so the update that follows is refused as
    // InvalidArgument. Because the whole batch is refused, the document still exists.
    std::vector<Write> delete_then_update;
    delete_then_update.push_back(delete_write("users/u1/communities/c1"));
    delete_then_update.push_back(
        update_write("users/u1/communities/c1", plain_to_fields({{"name", "x"}}), {*parse_field_path("name")}));
    auto refused = engine().commit(std::move(delete_then_update), Caller::account("u1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Code::InvalidArgument);
    EXPECT_NE(engine().find("users/u1/communities/c1"), nullptr);
}

TEST_F(EngineTest, CommittedDocumentsSurviveAReopenWithTheirTimes) {
    std::vector<Write> batch;
    Write write = set_write("users/u1/reports/r1", plain_to_fields({{"name", "May"}, {"n", 1}}));
    // A ServerTime transform on createdAt; its single transform result must equal the commit time.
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
    // The reopened engine seeds its clock from the stored last time, so a fresh read time is still
    // later than the old commit time.
    EXPECT_GT(engine().read_time(), result->commit_time) << "times keep rising across restarts";
}

TEST_F(EngineTest, ListenerSeesEachBatchAsOneSnapshotAndDocumentsLeavingTheQuery) {
    std::vector<json> messages;
    WatchStream watch(engine(), Caller::account("u1"), [&](std::string message) { messages.push_back(json::parse(message)); });
    ASSERT_TRUE(engine().commit({set_write("users/u1/docs-library/a", plain_to_fields({{"order", 1}}))},
                                Caller::account("u1")));
    watch.handle(json::parse(R"({"addTarget":{"targetId":2,"query":{
        "parent":"projects/p/databases/(default)/documents/users/u1",
        "structuredQuery":{"from":[{"collectionId":"docs-library"}],"orderBy":[{"field":{"fieldPath":"order"}}]}}}})"));
    // Flattens each message into one string. A target change gives its type, with an asterisk when
    // it names no targetIds. A document message gives its kind and document id, where the document
    // may be an object with a name or a bare name. The buffer is then cleared, so each call sees
    // only new messages.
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
    // Adding the target yields ADD, RESET, the one matching document, CURRENT, and then a
    // NO_CHANGE for all targets.
    EXPECT_EQ(types(), (std::vector<std::string>{"ADD", "RESET", "documentChange:a", "CURRENT", "NO_CHANGE*"}));

    // One batch: a new document, an update that drops "a" out of the ordered query, a delete.
    ASSERT_TRUE(engine().commit({set_write("users/u1/docs-library/b", plain_to_fields({{"order", 2}})),
                                 set_write("users/u1/docs-library/c", plain_to_fields({{"order", 3}}))},
                                Caller::account("u1")));
    messages.clear();
    std::vector<Write> batch;
    // Setting a without an order field drops it from the query ordered by order, b is deleted and
    // c is changed. All three arrive before a single NO_CHANGE for the batch.
    batch.push_back(set_write("users/u1/docs-library/a", plain_to_fields({{"name", "no order any more"}})));
    batch.push_back(delete_write("users/u1/docs-library/b"));
    batch.push_back(update_write("users/u1/docs-library/c", plain_to_fields({{"order", 9}}), {*parse_field_path("order")}));
    ASSERT_TRUE(engine().commit(std::move(batch), Caller::account("u1")));
    EXPECT_EQ(types(), (std::vector<std::string>{"documentRemove:a", "documentDelete:b", "documentChange:c", "NO_CHANGE*"}));

    // Writes elsewhere produce nothing for this stream.
    ASSERT_TRUE(engine().commit({set_write("users/u1/reports/r", {})}, Caller::account("u1")));
    // reports lies outside the watched collection, so the stream stays silent.
    EXPECT_TRUE(messages.empty());
}

TEST_F(EngineTest, TargetsOutsideTheAccountAreRemovedWithPermissionDenied) {
    std::vector<json> messages;
    WatchStream watch(engine(), Caller::account("u1"), [&](std::string message) { messages.push_back(json::parse(message)); });
    // A target on another account's document gets a single REMOVE whose cause code 7 is gRPC's
    // PERMISSION_DENIED, and the target is not kept.
    watch.handle(json::parse(R"({"addTarget":{"targetId":4,"documents":{"documents":["projects/p/databases/(default)/documents/users/u2"]}}})"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["targetChange"]["targetChangeType"], "REMOVE");
    EXPECT_EQ(messages[0]["targetChange"]["cause"]["code"], 7);
    EXPECT_EQ(watch.target_count(), 0u);
}

class RestTest : public EngineTest {
protected:
    // Signs an hour-long ID token for project p with key_; verifier_ accepts it because it holds
    // key_'s public key, and key_ is declared and initialized first.
    std::string token_for(const std::string& uid) const {
        const auto now = auth::system_seconds();
        return key_.sign({{"iss", auth::issuer_for("p")}, {"aud", "p"}, {"sub", uid}, {"user_id", uid},
                          {"iat", now}, {"auth_time", now}, {"exp", now + 3600}});
    }
    // Prefixes path with project p's documents root; an empty uid sends no Authorization header,
    // so the request is anonymous.
    http::Response call(std::string path, std::string body, std::string uid = "u1", std::string method = "POST") {
        http::Request request;
        request.method = std::move(method);
        request.path = "/v1/projects/p/databases/(default)/documents" + path;
        if (!uid.empty()) request.headers = {{"Authorization", "Bearer " + token_for(uid)}};
        request.body = std::move(body);
        return handle_rest(engine(), verifier_, request);
    }
    auth::SigningKey key_ = auth::SigningKey::generate();
    auth::TokenVerifier verifier_{key_.public_key(), "p"};
};

TEST_F(RestTest, CommitQueryAndGetSpeakTheRestForms) {
    // Only the second write has a REQUEST_TIME transform, so writeResults[1] holds one transform
    // result, and it equals commitTime.
    const auto committed = call(":commit", R"({"writes":[
        {"update":{"name":"projects/p/databases/(default)/documents/users/u1/reports/b","fields":{"day":{"integerValue":"2"}}}},
        {"update":{"name":"projects/p/databases/(default)/documents/users/u1/reports/a","fields":{"day":{"integerValue":"1"}}},
         "updateTransforms":[{"fieldPath":"at","setToServerValue":"REQUEST_TIME"}]}]})");
    ASSERT_EQ(committed.status, 200) << committed.body;
    const auto commit = json::parse(committed.body);
    EXPECT_EQ(commit["writeResults"].size(), 2u);
    EXPECT_EQ(commit["writeResults"][1]["transformResults"][0]["timestampValue"], commit["commitTime"]);

    // Ordering by day descending puts b (day 2) ahead of a (day 1).
    const auto queried = call("/users/u1:runQuery", R"({"structuredQuery":{"from":[{"collectionId":"reports"}],
        "orderBy":[{"field":{"fieldPath":"day"},"direction":"DESCENDING"}]}})");
    ASSERT_EQ(queried.status, 200) << queried.body;
    const auto rows = json::parse(queried.body);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["document"]["name"], "projects/p/databases/(default)/documents/users/u1/reports/b");
    EXPECT_TRUE(rows[0].contains("readTime"));

    // A query with no matches still answers with one row, and that row holds no document.
    const auto empty = json::parse(call("/users/u1:runQuery", R"({"structuredQuery":{"from":[{"collectionId":"none"}]}})").body);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_FALSE(empty[0].contains("document"));

    // batchGet answers in request order: the existing document as found, the absent one as missing
    // with its name.
    const auto got = json::parse(call(":batchGet", R"({"documents":[
        "projects/p/databases/(default)/documents/users/u1/reports/a",
        "projects/p/databases/(default)/documents/users/u1/reports/zz"]})").body);
    EXPECT_EQ(got[0]["found"]["fields"]["day"]["integerValue"], "1");
    EXPECT_EQ(got[1]["missing"], "projects/p/databases/(default)/documents/users/u1/reports/zz");

    const auto counted = json::parse(call("/users/u1:runAggregationQuery", R"({"structuredAggregationQuery":{
        "aggregations":[{"alias":"aggregate_0","count":{}}],"structuredQuery":{"from":[{"collectionId":"reports"}]}}})").body);
    EXPECT_EQ(counted[0]["result"]["aggregateFields"]["aggregate_0"]["integerValue"], "2");

    EXPECT_EQ(call("/users/u1/reports/a", "", "u1", "GET").status, 200);
}

TEST_F(RestTest, ErrorsCarryCodeStatusAndTheMatchingHttpStatus) {
    struct Case {
        const char* path;
        const char* body;
        const char* uid;
        int http_status;
        const char* status;
    };
    // Each case pairs a request with its expected HTTP status and status name. The cases are an
    // update requiring existence on a missing document, a write and a query into u2's data as u1,
    // an anonymous batchGet, malformed JSON, a non-numeric limit, and an unimplemented method.
    for (const auto& [path, body, uid, http_status, status] : std::initializer_list<Case>{
             {":commit", R"({"writes":[{"update":{"name":"projects/p/databases/(default)/documents/users/u1/reports/x"},"updateMask":{},"currentDocument":{"exists":true}}]})",
              "u1", 404, "NOT_FOUND"},
             {":commit", R"({"writes":[{"update":{"name":"projects/p/databases/(default)/documents/users/u2/reports/x"}}]})", "u1", 403,
              "PERMISSION_DENIED"},
             {":batchGet", R"({"documents":["projects/p/databases/(default)/documents/users/u1"]})", "", 403, "PERMISSION_DENIED"},
             {"/users/u2:runQuery", R"({"structuredQuery":{"from":[{"collectionId":"reports"}]}})", "u1", 403, "PERMISSION_DENIED"},
             {":commit", "{not json", "u1", 400, "INVALID_ARGUMENT"},
             {":runQuery", R"({"structuredQuery":{"from":[{"collectionId":"reports"}],"limit":"many"}})", "u1", 400, "INVALID_ARGUMENT"},
             {":listCollectionIds", "{}", "u1", 501, "UNIMPLEMENTED"},
         }) {
        const auto response = call(path, body, uid);
        EXPECT_EQ(response.status, http_status) << path << " " << body;
        // Parsed without exceptions, so a non-JSON body shows up as failed expectations instead of
        // a thrown error.
        const auto error = json::parse(response.body, nullptr, false);
        EXPECT_EQ(error["error"]["status"], status) << response.body;
        EXPECT_FALSE(error["error"]["message"].get<std::string>().empty());
    }
    // A token signed by a freshly generated key that the verifier does not hold, carrying only a
    // subject, is refused with 401.
    http::Request forged;
    forged.method = "POST";
    forged.path = "/v1/projects/p/databases/(default)/documents:batchGet";
    forged.headers = {{"Authorization", "Bearer " + auth::SigningKey::generate().sign({{"sub", "u1"}})}};
    EXPECT_EQ(handle_rest(engine(), verifier_, forged).status, 401);
}

}  // namespace
}  // namespace lc::firestore
