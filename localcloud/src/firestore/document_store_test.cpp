/*
 * Checks DocumentStore through the Engine by comparing queries answered from the SQLite index with
 * the reference run_query over an in-memory scan, and by reopening one database file across format
 * upgrades, a refused newer format and a killed writer. Each test gets its own directory, so it
 * starts from an empty cloud.db. open() may be called again on the same file to act as a restart.
 * index_problems() opens a second DocumentStore over the same connection and reports what
 * check_indexes finds, so a test can assert that entries and documents agree after any sequence of
 * writes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "firestore/documents.hpp"
#include "firestore/index_key.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

// Holds one database connection and one Engine over a file in a per-test directory; both are
// replaced whenever open() runs.
class DocumentStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep concurrent test processes, and the tests
        // of one process, on separate files.
        directory_ = std::filesystem::temp_directory_path() /
                     ("lc-store-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a previous run with the same pid and test name left behind, so no test
        // reads stale documents.
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override {
        // The engine goes first because its DocumentStore keeps a pointer to the Database, which
        // must outlive it.
        engine_.reset();
        database_.reset();
        std::filesystem::remove_all(directory_);
    }
    std::filesystem::path file() const { return directory_ / "cloud.db"; }
    // Closing and reopening the same file makes a second call behave as a process restart, which
    // runs the format check and any migration again.
    void open(StoreOptions options = {}) {
        engine_.reset();
        database_.reset();
        // The Database lives behind a unique_ptr so its address stays fixed while the Engine
        // points at it.
        database_ = std::make_unique<store::Database>(*store::Database::open(file()));
        auto engine = Engine::open(*database_, "p", options);
        ASSERT_TRUE(engine) << engine.error().message;
        engine_ = std::move(*engine);
    }
    // A missing result turns into the single line "unreadable", so a comparison with an empty
    // vector fails instead of passing silently.
    std::vector<std::string> index_problems() {
        auto store = DocumentStore::open(*database_);
        EXPECT_TRUE(store);
        auto problems = store->check_indexes();
        EXPECT_TRUE(problems);
        return problems.value_or(std::vector<std::string>{"unreadable"});
    }

    std::filesystem::path directory_;
    std::unique_ptr<store::Database> database_;
    std::unique_ptr<Engine> engine_;
};

// Values chosen to collide across types: ints and doubles that are equal, NaN, null, -0.0.
const std::vector<json> pool = {
    {{"nullValue", nullptr}},
    {{"booleanValue", true}},
    {{"integerValue", "1"}},
    {{"doubleValue", 1.0}},
    {{"integerValue", "2"}},
    {{"doubleValue", 2.5}},
    {{"doubleValue", "NaN"}},
    {{"doubleValue", -0.0}},
    {{"integerValue", "0"}},
    {{"stringValue", "a"}},
    {{"stringValue", "b"}},
    {{"stringValue", ""}},
    {{"timestampValue", "2026-01-01T00:00:00Z"}},
    {{"arrayValue", {{"values", json::array({json{{"integerValue", "1"}}})}}}},
    {{"mapValue", {{"fields", {{"x", {{"integerValue", "1"}}}}}}}},
};

// Draws uniformly from the pool, whose entries collide across types, so filters and orderings meet
// cross-type comparisons often.
json random_value(std::mt19937& random) {
    return pool[random() % pool.size()];
}

// About 4 in 5 documents get "a", 2 in 3 get "b", and half get "tags" or "m", so filters often
// meet absent fields.
json random_fields(std::mt19937& random) {
    json fields = json::object();
    if (random() % 5 != 0) fields["a"] = random_value(random);
    if (random() % 3 != 0) fields["b"] = random_value(random);
    if (random() % 2 == 0) {
        json values = json::array();
        // Draws 0 to 3 elements and drops any array, because a Firestore array may not hold an
        // array directly; "tags" can therefore be empty.
        for (std::size_t i = random() % 4; i > 0; --i) {
            json element = random_value(random);
            if (!element.contains("arrayValue")) values.push_back(element);
        }
        fields["tags"] = {{"arrayValue", {{"values", values}}}};
    }
    if (random() % 2 == 0) {
        json inner = {{"x", random_value(random)}};
        if (random() % 2 == 0) inner["y"] = random_value(random);
        fields["m"] = {{"mapValue", {{"fields", inner}}}};
    }
    return fields;
}

// Builds a REST structured-query fieldFilter on one field path.
json field_filter(const char* field, const char* op, json value) {
    return {{"fieldFilter",
             {{"field", {{"fieldPath", field}}}, {"op", op}, {"value", std::move(value)}}}};
}

// Gives 1 to 3 draws, minus any arrays, for IN, NOT_IN and ARRAY_CONTAINS_ANY operands; the list
// ends up empty only when every draw was the array value.
json list_of(std::mt19937& random) {
    json values = json::array();
    for (std::size_t i = 1 + random() % 3; i > 0; --i) {
        json element = random_value(random);
        if (!element.contains("arrayValue")) values.push_back(element);
    }
    return {{"arrayValue", {{"values", values}}}};
}

json random_filter(std::mt19937& random) {
    // "m.x" has no index entries and "m" holds maps, which the index enters by type only.
    static const char* const fields[] = {"a", "b", "m.x", "m"};
    // "m.x" and "m" are picked as often as "a" and "b", so queries the index cannot narrow are
    // tested as much as those it can.
    const char* field = fields[random() % 4];
    // Values 0 to 10 pick single filters; 11 falls to the default and builds an OR of equalities
    // on "a" and "b".
    switch (random() % 12) {
        case 0:
            return field_filter(field, "EQUAL", random_value(random));
        case 1:
            return field_filter(field, "LESS_THAN", random_value(random));
        case 2:
            return field_filter(field, "GREATER_THAN_OR_EQUAL", random_value(random));
        case 3:
            return field_filter(field, "IN", list_of(random));
        case 4:
            return field_filter(field, "NOT_IN", list_of(random));
        case 5:
            return field_filter(field, "NOT_EQUAL", random_value(random));
        case 6:
            return field_filter("tags", "ARRAY_CONTAINS", random_value(random));
        case 7:
            return field_filter("tags", "ARRAY_CONTAINS_ANY", list_of(random));
        case 8:
            return {{"unaryFilter", {{"field", {{"fieldPath", field}}}, {"op", "IS_NULL"}}}};
        case 9:
            return field_filter(field, "LESS_THAN_OR_EQUAL", random_value(random));
        case 10:
            return field_filter(field, "GREATER_THAN", random_value(random));
        default:
            return {
                {"compositeFilter",
                 {{"op", "OR"},
                  {"filters", json::array({field_filter("a", "EQUAL", random_value(random)),
                                           field_filter("b", "EQUAL", random_value(random))})}}}};
    }
}

// Builds a query on "items": 0 to 2 filters, a lone one used directly and two joined by AND, then
// 0 to 2 orderings, sometimes a cursor, a limit and an offset.
json random_query(std::mt19937& random) {
    json query = {{"from", json::array({{{"collectionId", "items"}}})}};
    json filters = json::array();
    for (std::size_t i = random() % 3; i > 0; --i) filters.push_back(random_filter(random));
    if (filters.size() == 1) query["where"] = filters[0];
    if (filters.size() > 1)
        query["where"] = {{"compositeFilter", {{"op", "AND"}, {"filters", filters}}}};
    // Orderings include "tags" (arrays), "m" (maps) and "__name__", so index order must match
    // value order for every type in the pool.
    static const char* const orderable[] = {"a", "b", "m.x", "m", "tags", "__name__"};
    json orders = json::array();
    for (std::size_t i = random() % 3; i > 0; --i) {
        orders.push_back({{"field", {{"fieldPath", orderable[random() % 6]}}},
                          {"direction", random() % 2 == 0 ? "ASCENDING" : "DESCENDING"}});
    }
    if (!orders.empty()) query["orderBy"] = orders;
    // A third of queries get a startAt or endAt with one or two values; "before" decides whether
    // the cursor document itself is included.
    if (random() % 3 == 0) {
        json values = json::array({random_value(random)});
        if (random() % 2 == 0) values.push_back(random_value(random));
        query[random() % 2 == 0 ? "startAt" : "endAt"] = {{"values", values},
                                                          {"before", random() % 2 == 0}};
    }
    // A limit of 0 may be drawn, which must give no results on both paths.
    if (random() % 2 == 0) query["limit"] = static_cast<int>(random() % 6);
    if (random() % 4 == 0) query["offset"] = static_cast<int>(random() % 4);
    return query;
}

// Joins ids with a trailing space after each, which is why every expected string below ends in a
// space.
std::string ids_of(const std::vector<const Document*>& documents) {
    std::string ids;
    for (const Document* document : documents)
        ids += std::string(document_id_of(document->path)) + " ";
    return ids;
}

// The seed is fixed so a failing query repeats; the failure message prints the round and the
// structured query to replay it.
TEST_F(DocumentStoreTest, QueriesThroughTheIndexesAnswerAsAScanDoes) {
    std::mt19937 random(20261215);
    // A small cache, so reads go to SQLite as well as to memory.
    open(StoreOptions{16});
    const DatabaseId database{"p"};
    for (int round = 0; round < 6; ++round) {
        // Creates, replacements and deletes, so stale index entries would show.
        std::vector<Write> writes;
        for (int i = 0; i < 40; ++i) {
            // Forty writes drawn from sixty ids make repeats within a batch and across rounds, so
            // replaced and deleted documents must leave no stale entries.
            const std::string path = "users/u1/items/d" + std::to_string(random() % 60);
            if (random() % 6 == 0) {
                writes.push_back(delete_write(path));
            } else {
                writes.push_back(set_write(path, random_fields(random)));
            }
        }
        ASSERT_TRUE(engine_->commit(std::move(writes), Caller::server_side()));
        // The reference copy, keyed by document id, on which run_query works without any index.
        Collection scan;
        for (auto& document : engine_->list("users/u1/items")) {
            scan.emplace(std::string(document_id_of(document.path)), std::move(document));
        }
        for (int i = 0; i < 300; ++i) {
            const json structured = random_query(random);
            auto query = parse_query(structured, "users/u1", database);
            ASSERT_TRUE(query) << structured.dump();
            const auto expected = ids_of(run_query(*query, scan, database));
            const auto actual = ids_of(engine_->run(*query));
            ASSERT_EQ(actual, expected) << "round " << round << ": " << structured.dump();
            // Read for an answer (only the fields the query reads decoded): the same documents,
            // each with its whole stored text.
            const auto for_answer = engine_->run_for_answer(*query);
            ASSERT_EQ(ids_of(for_answer), expected) << "round " << round << ": " << structured.dump();
            for (const Document* document : for_answer) {
                ASSERT_EQ(json::parse(serialised_fields(*document)), scan.at(std::string(document_id_of(document->path))).fields)
                    << document->path;
            }
        }
    }
    // After six rounds of mixed writes, every index entry must still match a document field and
    // every field must have its entry.
    EXPECT_EQ(index_problems(), std::vector<std::string>{});
}

TEST_F(DocumentStoreTest, CollectionGroupQueriesReadEveryCollectionOfThatNameUnderTheParent) {
    // Four cached documents out of eight, so most reads go to SQLite.
    open(StoreOptions{4});
    std::vector<Write> writes;
    for (const auto& [path, rank] : std::initializer_list<std::pair<const char*, int>>{
             {"items/r1", 5},
             {"users/u1/items/a1", 3},
             {"users/u1/items/a2", 1},
             {"users/u1/trips/t1/items/n1", 2},
             {"users/u1/itemsx/x1", 0},
             {"users/u1/other/o1", 0},
             {"users/u2/items/b1", 4},
             {"users/u10/items/c1", 6},
         }) {
        writes.push_back(set_write(path, plain_to_fields({{"rank", rank}, {"kind", "item"}})));
    }
    ASSERT_TRUE(engine_->commit(std::move(writes), Caller::server_side()));
    struct Case {
        const char* parent;
        const char* structured_query;
        const char* expected_ids;
    };
    // Results come in full-path order: "users/u1/" sorts before "users/u10/" because '/' precedes
    // '0', which in turn comes before "users/u2/", giving r1 a1 a2 n1 c1 b1. "itemsx" and "other"
    // are never read.
    for (const auto& [parent, text, expected] : std::initializer_list<Case>{
             {"", R"({"from":[{"collectionId":"items","allDescendants":true}]})", "r1 a1 a2 n1 c1 b1 "},
             {"", R"({"from":[{"collectionId":"items","allDescendants":true}],
                     "orderBy":[{"field":{"fieldPath":"rank"},"direction":"DESCENDING"}],"limit":3})",
              "c1 r1 b1 "},
             {"users/u1", R"({"from":[{"collectionId":"items","allDescendants":true}],
                     "where":{"fieldFilter":{"field":{"fieldPath":"kind"},"op":"EQUAL","value":{"stringValue":"item"}}},
                     "orderBy":[{"field":{"fieldPath":"rank"}}],"offset":1})",
              "n1 a1 "},
             {"users/u1", R"({"from":[{"collectionId":"items","allDescendants":false}]})", "a1 a2 "},
         }) {
        auto query = parse_query(json::parse(text), parent, engine_->database());
        ASSERT_TRUE(query) << text << ": " << query.error().message;
        EXPECT_EQ(ids_of(engine_->run(*query)), expected) << parent << " " << text;
    }
}

// Ids of the form __id<number>__ sort first, by number (-3, 2, 10); the rest sort as strings: "A"
// (0x41), then "__idx" (second character '_' 0x5F before 'x' 0x78), then "_x", then "b". "__idx"
// lacks the closing "__", so it sorts as a string.
TEST_F(DocumentStoreTest, NumericIdsComeFirstByNumberWhateverTheQueryReads) {
    open(StoreOptions{2});
    std::vector<Write> writes;
    for (const auto& [id, rank] : std::initializer_list<std::pair<const char*, int>>{
             {"__id10__", 1}, {"__id2__", 1}, {"__id-3__", 2}, {"A", 1}, {"_x", 2}, {"b", 1}, {"__idx", 1}}) {
        writes.push_back(set_write(std::string("users/u1/items/") + id, plain_to_fields({{"rank", rank}})));
    }
    ASSERT_TRUE(engine_->commit(std::move(writes), Caller::server_side()));
    // The opening of a referenceValue; each case appends an id and the closing quote and brace.
    const std::string names = R"({"referenceValue":"projects/p/databases/(default)/documents/users/u1/items/)";
    // Each case reaches the order another way: by name descending, past a start cursor after
    // __id2__, through an equality filter on rank, and by rank with ties broken by name.
    for (const auto& [rest, expected] : std::initializer_list<std::pair<std::string, const char*>>{
             {"", "__id-3__ __id2__ __id10__ A __idx _x b "},
             {R"(,"orderBy":[{"field":{"fieldPath":"__name__"},"direction":"DESCENDING"}],"limit":5)",
              "b _x __idx A __id10__ "},
             {R"(,"orderBy":[{"field":{"fieldPath":"__name__"}}],"startAt":{"values":[)" + names +
                  R"(__id2__"}],"before":false},"limit":3)",
              "__id10__ A __idx "},
             {R"(,"where":{"fieldFilter":{"field":{"fieldPath":"rank"},"op":"EQUAL","value":{"integerValue":"1"}}},"limit":3)",
              "__id2__ __id10__ A "},
             {R"(,"orderBy":[{"field":{"fieldPath":"rank"}}],"limit":4)", "__id2__ __id10__ A __idx "},
         }) {
        auto query = parse_query(json::parse(R"({"from":[{"collectionId":"items"}])" + rest + "}"), "users/u1",
                                 engine_->database());
        ASSERT_TRUE(query) << rest << ": " << query.error().message;
        EXPECT_EQ(ids_of(engine_->run(*query)), expected) << rest;
    }
}

// Builds by hand the tables of format 1, which has no firestore_format or firestore_index table,
// with three documents and a commit clock state.
TEST_F(DocumentStoreTest, OpensADirectoryOfTheFormerFormatAndIndexesIt) {
    {
        // The tables as the former version created them, with its documents.
        auto database = store::Database::open(file());
        ASSERT_TRUE(database);
        ASSERT_TRUE(database->exec(R"sql(
            CREATE TABLE firestore_documents (path TEXT PRIMARY KEY, collection TEXT NOT NULL,
                fields TEXT NOT NULL, create_seconds INTEGER NOT NULL, create_nanos INTEGER NOT NULL,
                update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL);
            CREATE TABLE firestore_state (id INTEGER PRIMARY KEY CHECK (id = 1),
                commit_version INTEGER NOT NULL, last_seconds INTEGER NOT NULL, last_nanos INTEGER NOT NULL);
            INSERT INTO firestore_state VALUES (1, 7, 1765000000, 5000);
            INSERT INTO firestore_documents VALUES
              ('statuses/s1', 'statuses', '{"name":{"stringValue":"Quoted"},"rank":{"integerValue":"2"}}', 1, 0, 1, 0),
              ('statuses/s2', 'statuses', '{"name":{"stringValue":"Done"},"rank":{"integerValue":"1"}}', 1, 0, 2, 0),
              ('users/u1/reservations/r1', 'users/u1/reservations',
               '{"tags":{"arrayValue":{"values":[{"stringValue":"vip"}]}}}', 3, 0, 3, 0);
        )sql"));
    }
    // Opening finds the old format and builds the index entries for the documents already stored.
    open();
    EXPECT_EQ(engine_->document_count(), 3u);
    EXPECT_EQ(index_problems(), std::vector<std::string>{});
    auto ordered = parse_query(
        json::parse(
            R"({"from":[{"collectionId":"statuses"}],"orderBy":[{"field":{"fieldPath":"rank"}}]})"),
        "", engine_->database());
    // Rank order s2 (1) before s1 (2) must come from the entries the upgrade wrote.
    EXPECT_EQ(ids_of(engine_->run(*ordered)), "s2 s1 ");
    auto tagged = parse_query(json::parse(R"({"from":[{"collectionId":"reservations"}],
        "where":{"fieldFilter":{"field":{"fieldPath":"tags"},"op":"ARRAY_CONTAINS","value":{"stringValue":"vip"}}}})"),
                              "users/u1", engine_->database());
    // ARRAY_CONTAINS finds r1 through the entry written for each array element.
    EXPECT_EQ(ids_of(engine_->run(*tagged)), "r1 ");
    // The commit clock carried over, so times keep moving forward.
    EXPECT_GT(engine_->read_time(), (Timestamp{1765000000, 5000}));
}

// Rebuilds a format-2 database by hand: the entries a format-3 commit writes, plus the entry for a
// nested field that format 2 also wrote.
TEST_F(DocumentStoreTest, UpgradingFromEntriesForEveryNestedFieldDropsThemInOneGo) {
    open();
    ASSERT_TRUE(engine_->commit(
        {set_write("users/u1/items/i1",
                   json::parse(R"({"client":{"mapValue":{"fields":{"name":{"stringValue":"Ann"}}}},
                                   "day":{"integerValue":"3"}})"))},
        Caller::server_side()));
    // What the former format held beside the top-level entries: one for the nested field.
    ASSERT_TRUE(database_->execute(
        "INSERT INTO firestore_index (collection, field, kind, value, id) VALUES (?, ?, 0, ?, 'i1')",
        "users/u1/items", store::Blob{encode_field(FieldPath{{"client", "name"}})},
        store::Blob{encode_value(string_value("Ann"))}));
    // Marking the file as format 2 makes the next open run the upgrade, which must drop the nested
    // entry.
    ASSERT_TRUE(database_->exec("UPDATE firestore_format SET version = 2"));
    open();
    // check_indexes would name the nested entry as one the document does not give.
    EXPECT_EQ(index_problems(), std::vector<std::string>{});
    // A filter on client.name must still find i1, though no entry exists for that nested field.
    auto named = parse_query(json::parse(R"({"from":[{"collectionId":"items"}],
        "where":{"fieldFilter":{"field":{"fieldPath":"client.name"},"op":"EQUAL","value":{"stringValue":"Ann"}}}})"),
                             "users/u1", engine_->database());
    ASSERT_TRUE(named);
    EXPECT_EQ(ids_of(engine_->run(*named)), "i1 ");
}

TEST_F(DocumentStoreTest, RefusesADirectoryOfANewerFormatWithoutChangingIt) {
    open();
    ASSERT_TRUE(
        engine_->commit({set_write("a/b", plain_to_fields({{"x", 1}}))}, Caller::server_side()));
    // Marks the file as written by a newer format than store_format (3).
    ASSERT_TRUE(database_->exec("UPDATE firestore_format SET version = 99"));
    // Joins every schema object's name and SQL in name order, so a table or index the refused open
    // created or dropped would change the string.
    const auto schema_of = [&] {
        std::string all;
        auto rows = database_->prepare("SELECT name, sql FROM sqlite_master ORDER BY name");
        while (rows && rows->step().value_or(false))
            all += rows->column_text(0) + rows->column_text(1);
        return all;
    };
    const std::string schema = schema_of();
    const auto refused = Engine::open(*database_, "p");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("newer version"), std::string::npos)
        << refused.error().message;
    // Both the schema and the stored format number must be unchanged after the refusal.
    EXPECT_EQ(schema_of(), schema);
    auto format = database_->prepare("SELECT version FROM firestore_format");
    ASSERT_TRUE(format && format->step().value_or(false));
    EXPECT_EQ(format->column_int64(0), 99);
}

TEST_F(DocumentStoreTest, IndexesAgreeWithDocumentsAfterAKillDuringWrites) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The child writes until killed, so the parent can stop it partway through a commit.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Batches of creates, updates and deletes until killed.
            auto database = store::Database::open(file());
            // Distinct exit codes show which step failed when the writer stops on its own; _exit
            // skips the test framework's exit handlers in the child.
            if (!database) ::_exit(2);
            auto engine = Engine::open(*database, "p");
            if (!engine) ::_exit(3);
            // Seeding by attempt makes each attempt write a different sequence of batches.
            std::mt19937 random(static_cast<unsigned>(attempt));
            while (true) {
                std::vector<Write> writes;
                for (int i = 0; i < 50; ++i) {
                    const std::string path = "users/u1/items/d" + std::to_string(random() % 300);
                    if (random() % 5 == 0) {
                        writes.push_back(delete_write(path));
                    } else {
                        writes.push_back(set_write(path, random_fields(random)));
                    }
                }
                if (!(*engine)->commit(std::move(writes), Caller::server_side())) ::_exit(4);
            }
        }
        // The wait grows from 300 to 450 to 600 ms, so the kill lands at different points; each
        // attempt continues from the file earlier kills left.
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 150 * attempt));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A writer that exited on its own instead of being killed means the test never checked
        // recovery.
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the writer stopped by itself with " << WEXITSTATUS(status);
        open();
        // At least one batch must have committed before the kill, or the agreement checks would
        // pass on an empty store.
        EXPECT_GT(engine_->document_count(), 0u);
        EXPECT_EQ(index_problems(), std::vector<std::string>{}) << "attempt " << attempt;
        // SQLite's own consistency check of the file after the kill; its first row reads "ok" when
        // nothing is wrong.
        auto integrity = database_->prepare("PRAGMA integrity_check");
        ASSERT_TRUE(integrity && integrity->step().value_or(false));
        EXPECT_EQ(integrity->column_text(0), "ok");
        // Closes the parent's engine and connection before the next attempt forks, so only the
        // writer has the file open while it runs.
        engine_.reset();
        database_.reset();
    }
}

}  // namespace
}  // namespace lc::firestore
