#include "api/reservations/list_index.hpp"

#include <gtest/gtest.h>

#include <map>

#include "api/reservations/list_test_records.hpp"
#include "api/reservations/tenant_data.hpp"

namespace lc::api::reservations {
namespace {

using nlohmann::json;

// The list's records, with pickup times that tie or are text and a readable number used twice.
std::vector<json> records() {
    auto all = list_records();
    all[2]["day"] = 2000.5;
    all.push_back({{"id", "e"},
                   {"day", 2000},
                   {"reservationStatus", "confirmed"},
                   {"createdAt", 5},
                   {"passenger", {{"name", "Al Bo"}}}});
    all.push_back({{"id", "f"},
                   {"readableId", 1001},
                   {"day", "1500"},
                   {"createdAt", 7},
                   {"generatedPrice", 90}});
    // Without a pickup: last in either direction, after the pages of those with one.
    // Letters beyond ASCII are searched in the case they are written in.
    all.push_back({{"id", "j"}, {"day", 1800}, {"passenger", {{"name", "Élodie Durand"}}}});
    all.push_back({{"id", "h"}, {"readableId", 1003}});
    all.push_back({{"id", "i"}});
    return all;
}

// The index's answer must be the one the list's own filtering and sorting give.
TEST(ReservationListIndex, AnswersEveryPageAsTheListFilterDoes) {
    auto database = store::Database::open(":memory:").value();
    auto engine = firestore::Engine::open(database, "tovra-local").value();
    auto index = std::make_shared<ListIndex>();
    const ListIndex walks_rows(0);
    const auto write_all = [&](const std::vector<json>& all) {
        std::vector<firestore::Write> writes;
        for (auto record : all) {
            const std::string id = record["id"];
            writes.push_back(
                firestore::set_write(reservation_path("u1", id), reservation_fields(record)));
        }
        ASSERT_TRUE(engine->commit(std::move(writes), firestore::Caller::server_side()));
    };
    // Written before the index is attached: attaching rebuilds it from the documents.
    write_all(records());
    ASSERT_TRUE(engine->add_projection(index));
    // Another company's reservations never show.
    ASSERT_TRUE(engine->commit(
        {firestore::set_write(reservation_path("u2", "z"),
                              reservation_fields({{"day", 1000}, {"readableId", 9}}))},
        firestore::Caller::server_side()));
    const auto check = [&](const std::string& when) {
        std::vector<json> members;
        const auto documents = engine->list("users/u1/reservations");
        for (std::size_t i = 0; i < documents.size(); ++i)
            members.push_back(list_members(documents[i], i, ForSearch::Yes));
        for (const auto& parameters : std::vector<std::map<std::string, std::string>>{
                 {},
                 {{"sort", "day"}, {"sortOrder", "desc"}},
                 {{"sort", "readableId"}},
                 {{"sort", "readableId"}, {"sortOrder", "desc"}},
                 {{"sort", "createdAt"}},
                 {{"sort", "generatedPrice"}, {"sortOrder", "desc"}},
                 // Pages that run from records with the sort member into those without it.
                 {{"sort", "readableId"}, {"page", "3"}, {"pageSize", "2"}},
                 {{"sort", "readableId"}, {"sortOrder", "desc"}, {"page", "4"}, {"pageSize", "2"}},
                 {{"sort", "createdAt"}, {"page", "2"}, {"pageSize", "3"}},
                 {{"sort", "generatedPrice"}, {"page", "3"}, {"pageSize", "2"}},
                 {{"sort", "generatedPrice"}, {"page", "9"}, {"pageSize", "2"}},
                 {{"sort", "createdAt"}, {"sortOrder", "desc"}, {"fromDate", "1000"}},
                 {{"page", "2"}, {"pageSize", "2"}},
                 {{"page", "9"}, {"pageSize", "2"}},
                 {{"page", "3"}, {"pageSize", "2"}},
                 {{"page", "4"}, {"pageSize", "2"}},
                 {{"page", "2"}, {"pageSize", "3"}, {"sortOrder", "desc"}},
                 {{"page", "3"}, {"pageSize", "3"}, {"sortOrder", "desc"}},
                 {{"search", "olivia"}},
                 {{"search", "BENNETT"}},
                 {{"search", "#1002"}},
                 {{"search", "al"}},  // shorter than a trigram
                 {{"search", "o"}},
                 {{"search", "priya@example.com"}},
                 {{"search", "\"x"}},
                 {{"search", "Élodie"}},
                 {{"search", "élodie"}},
                 {{"search", "ÉL"}},
                 {{"search", "olivia\nbennett"}},  // across two of a record's texts
                 {{"reservationStatus", "confirmed"}, {"paymentStatus", "paid"}},
                 {{"companyProfileId", "p2"}},
                 {{"companyProfileId", "p1"}, {"sort", "day"}, {"sortOrder", "desc"}},
                 {{"fromDate", "1000"}, {"toDate", "2000"}},
                 {{"fromDate", "1500"}},
             }) {
            const auto query = query_of(parameters);
            const auto expected = list_page(query, members);
            std::vector<std::string> expected_ids;
            for (const auto& record : expected.results) expected_ids.push_back(record["id"]);
            // Searches read either their matches or the company's rows in order.
            for (const ListIndex* reader :
                 {static_cast<const ListIndex*>(index.get()), &walks_rows}) {
                const auto page = reader->page(database, "u1", query);
                ASSERT_TRUE(page) << page.error();
                EXPECT_EQ(page->ids, expected_ids) << when << " " << json(parameters).dump();
                EXPECT_EQ(page->total, expected.total) << when << " " << json(parameters).dump();
            }
        }
    };
    check("rebuilt");
    // Kept in step with later writes: a change, a deletion and a new reservation.
    auto changed = records();
    changed[0]["passengers"] = json::array({{{"firstName", "Nora"}}});
    changed[0]["day"] = 2500;
    write_all(
        {changed[0], {{"id", "g"}, {"day", 1200}, {"readableId", 1010}, {"pu", "Olivia Street"}}});
    ASSERT_TRUE(engine->commit({firestore::delete_write(reservation_path("u1", "b"))},
                               firestore::Caller::server_side()));
    check("after writes");
}

// The layout of the previous version (a pickup index without the ties, a search index written
// with the case-folding tokenizer) is brought up to date on the next start, in place: a search
// match is again exactly a substring.
TEST(ReservationListIndex, UpgradesTheLayoutOfThePreviousVersionInPlace) {
    const std::string older_pickup_index =
        "CREATE INDEX reservation_list_by_day ON reservation_list (owner, day);";
    const std::string folded_search = R"sql(
        CREATE VIRTUAL TABLE folded USING fts5(search, tokenize = 'trigram');
        INSERT INTO folded (rowid, search) SELECT rowid, search FROM reservation_search;
        DROP TABLE reservation_search;
        ALTER TABLE folded RENAME TO reservation_search;
    )sql";
    for (const auto& older_layout : {older_pickup_index, older_pickup_index + folded_search}) {
        auto database = store::Database::open(":memory:").value();
        {
            auto engine = firestore::Engine::open(database, "tovra-local").value();
            ASSERT_TRUE(engine->add_projection(std::make_shared<ListIndex>()));
            std::vector<firestore::Write> writes;
            for (auto record : records()) {
                const std::string id = record["id"];
                writes.push_back(
                    firestore::set_write(reservation_path("u1", id), reservation_fields(record)));
            }
            ASSERT_TRUE(engine->commit(std::move(writes), firestore::Caller::server_side()));
        }
        ASSERT_TRUE(database.exec(older_layout));
        auto engine = firestore::Engine::open(database, "tovra-local").value();
        auto index = std::make_shared<ListIndex>();
        const auto attached = engine->add_projection(index);
        ASSERT_TRUE(attached) << attached.error().message;
        for (const auto& [search, expected] : std::vector<std::pair<std::string, std::int64_t>>{
                 {"élodie", 0}, {"Élodie", 1}, {"olivia", 1}}) {
            const auto page = index->page(database, "u1", query_of({{"search", search}}));
            ASSERT_TRUE(page) << page.error();
            EXPECT_EQ(page->total, expected) << search << " after " << older_layout;
        }
    }
}

}  // namespace
}  // namespace lc::api::reservations
