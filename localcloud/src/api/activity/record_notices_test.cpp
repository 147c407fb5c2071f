/*
 * Tests that record_change_notice turns a document change into a tenant-scoped notice only for the
 * record kinds the feed reports. They also check that watch_record_changes writes those notices in
 * a later commit instead of inside the watched one. The first test builds before-and-after
 * document pairs by hand and checks type, message and navigation targets. The second runs a real
 * commit through the harness and polls the executor to see when the notices land.
 */
#include "api/activity/record_notices.hpp"

#include <gtest/gtest.h>

#include "api/testing/api_harness.hpp"
#include "firestore/value.hpp"

namespace lc::api::activity {
namespace {

using nlohmann::json;

// Builds a Document at `path` whose fields are converted from plain JSON; the remaining two
// members stay default-constructed.
firestore::Document document(const std::string& path, const json& plain) {
    return {path, firestore::plain_to_fields(plain), {}, {}};
}

TEST(RecordChangeNotice, ReportsCreatedUpdatedAndDeletedRecordsOnly) {
    const auto client = document("users/acme/clients/c1", {{"name", "Ada Lovelace"}, {"order", 1}});
    // A copy that differs from `client` only in "order", the display position, so the pair stands
    // for a pure reorder.
    auto reordered = client;
    reordered.fields = firestore::plain_to_fields({{"name", "Ada Lovelace"}, {"order", 7}});
    const auto renamed = document("users/acme/clients/c1", {{"name", "Ada King"}, {"order", 1}});

    // A change is path, the document before and the document after; an empty "before" makes this a
    // creation.
    auto created = record_change_notice({client.path, std::nullopt, client});
    ASSERT_TRUE(created);
    // The first member is the tenant uid, taken from the segment after "users" in the path.
    EXPECT_EQ(created->first, "acme");
    EXPECT_EQ(created->second.type, "client");
    EXPECT_EQ(created->second.message, "Client \"Ada Lovelace\" was created.");
    EXPECT_EQ(created->second.targets["clientId"], "c1");
    EXPECT_EQ(created->second.targets["entityType"], "client");

    auto updated = record_change_notice({client.path, client, renamed});
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->second.type_label, "Client updated");
    EXPECT_EQ(updated->second.message, "Client \"Ada King\" was updated.");

    // An empty "after" makes this a deletion, and the message still names the record through the
    // document as it was before.
    auto deleted = record_change_notice({client.path, client, std::nullopt});
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->second.message, "Client \"Ada Lovelace\" was deleted.");
    EXPECT_FALSE(deleted->second.targets.contains("clientId"))
        << "a deleted record leads to its list";

    // A vehicle keeps no top-level "name", so the message below falls back to the document id
    // "v9".
    const auto vehicle = document("users/acme/fleet/v9", {{"mainInfo", {{"plate", "T1"}}}});
    auto vehicle_notice = record_change_notice({vehicle.path, std::nullopt, vehicle});
    ASSERT_TRUE(vehicle_notice);
    EXPECT_EQ(vehicle_notice->second.targets["vehicleId"], "v9");
    EXPECT_EQ(vehicle_notice->second.message, "Vehicle \"v9\" was created.");

    // Not reported: a reorder, a sub-collection, a collection outside the feed's kinds.
    EXPECT_FALSE(record_change_notice({client.path, client, reordered}));
    // The path runs through clients/c1 into a passengers sub-collection, and only direct records
    // of a tenant collection are reported.
    const auto passenger = document("users/acme/clients/c1/passengers/p1", {{"name", "P"}});
    EXPECT_FALSE(record_change_notice({passenger.path, std::nullopt, passenger}));
    const auto reservation = document("users/acme/reservations/r1", {{"price", 1}});
    EXPECT_FALSE(record_change_notice({reservation.path, std::nullopt, reservation}));
    // The feed's own notices are not reported, so writing a notice cannot produce another notice.
    const auto notice = document("users/acme/notifications/n1", {{"message", "x"}});
    EXPECT_FALSE(record_change_notice({notice.path, std::nullopt, notice}));
}

class RecordNoticesTest : public test_support::ApiHarness {
  protected:
    RecordNoticesTest() : ApiHarness({}) {}
};

// Seeds one client and one tax after the watcher is attached; each should yield exactly one
// notice.
TEST_F(RecordNoticesTest, ACommitOfRecordsWritesTheirNoticesAfterwards) {
    watch_record_changes(services_, *engine_);
    seed({{"users/acme/clients/c1", {{"name", "Ada"}}},
          {"users/acme/taxes/t1", {{"name", "City fee"}}}});
    // The watcher posts its commit to the executor, so nothing is written until io_.poll runs it.
    EXPECT_TRUE(engine_->list("users/acme/notifications").empty()) << "written after the commit";
    io_.poll();
    const auto notices = engine_->list("users/acme/notifications");
    ASSERT_EQ(notices.size(), 2u);
    // A second poll runs whatever the notice commit itself triggered; the count stays at two
    // because notifications are not a reported kind.
    io_.poll();
    EXPECT_EQ(engine_->list("users/acme/notifications").size(), 2u) << "notices do not notify";
}

}  // namespace
}  // namespace lc::api::activity
