/*
 * Checks pruning against an in-memory store. Two accounts hold notices on both sides of a cutoff,
 * and pruning runs first with a small batch and then with a large one.
 */
#include "api/reservations/change_notices.hpp"

#include <gtest/gtest.h>

#include <set>

namespace lc::api::reservations {
namespace {

using nlohmann::json;

// A notice under the account's live-api-changes, with createdAt stored as a timestamp, the field
// the pruning query compares.
firestore::Write notice(const std::string& uid, const std::string& id,
                        std::int64_t created_at_seconds) {
    auto fields = firestore::plain_to_fields({{"reservationId", "r1"}, {"scope", "reservation"}});
    fields["createdAt"] = firestore::timestamp_value({created_at_seconds, 0});
    return firestore::set_write("users/" + uid + "/live-api-changes/" + id, std::move(fields));
}

std::set<std::string> notice_ids(const firestore::Engine& engine, const std::string& uid) {
    std::set<std::string> ids;
    for (const auto& document : engine.list("users/" + uid + "/live-api-changes")) {
        ids.emplace(firestore::document_id_of(document.path));
    }
    return ids;
}

TEST(ChangeNotices, PruningDeletesOnlyNoticesOlderThanTheCutoffInBoundedBatches) {
    {
        auto database = store::Database::open(":memory:");
        ASSERT_TRUE(database);
        auto engine = firestore::Engine::open(*database, "p");
        ASSERT_TRUE(engine);
        firestore::Engine& cloud = **engine;
        // The account documents are written too, because pruning finds accounts by listing users.
        ASSERT_TRUE(cloud.commit(
            {firestore::set_write("users/a", {}), firestore::set_write("users/b", {}),
             notice("a", "old1", 1000), notice("a", "old2", 1500), notice("a", "new", 5000),
             notice("b", "old", 1999), notice("b", "edge", 2000)},
            firestore::Caller::server_side()));

        // Three notices are older than 2000: 1000, 1500 and 1999. A limit of 2 deletes two of
        // them, the next round deletes the third, and the round after that finds none. The notice
        // at exactly 2000 survives because the cutoff is exclusive.
        EXPECT_EQ(prune_change_notices(cloud, {2000, 0}, 2), 2u)
            << "a round deletes at most its batch";
        EXPECT_EQ(prune_change_notices(cloud, {2000, 0}, 500), 1u);
        EXPECT_EQ(prune_change_notices(cloud, {2000, 0}, 500), 0u);
        EXPECT_EQ(notice_ids(cloud, "a"), std::set<std::string>{"new"});
        EXPECT_EQ(notice_ids(cloud, "b"), std::set<std::string>{"edge"});
    }
}

}  // namespace
}  // namespace lc::api::reservations
