/*
 * Tests the stored form of a reservation notice and the store's rules on who may change it. Each
 * test starts from an in-memory database holding one notice for UID1, committed with server rights
 * in SetUp, and path_ keeps its generated document path. Updates from an account then show that
 * only the read and dismissed flags may change, and only by that account. They also show that an
 * account can neither set, create nor delete a notice.
 */
#include "api/activity/notifications.hpp"

#include <gtest/gtest.h>

#include "api/reservations/tenant_data.hpp"
#include "firestore/documents.hpp"
#include "firestore/value.hpp"

namespace lc::api::activity {
namespace {

using nlohmann::json;

class NotificationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The engine is opened over database_, which is declared before engine_ and so is
        // destroyed after it.
        auto engine = firestore::Engine::open(database_, "tovra-local");
        ASSERT_TRUE(engine);
        engine_ = std::move(*engine);
        std::vector<firestore::Write> writes;
        add_notification(
            writes, "UID1",
            reservation_notice(ReservationEvent::Created, "r1", "1042", "admin@example.com"),
            1'700'000'000'123);
        // The notice is committed with server rights, as the platform writes notices; the last
        // test shows an account cannot create one.
        ASSERT_TRUE(engine_->commit(writes, firestore::Caller::server_side()));
        // The notice's id is generated, so the path is read back from the write itself.
        path_ = writes.front().path;
    }

    // The workspace's update of the given members, as the SDK sends it (fields and mask).
    bool workspace_may_update(const json& members, const std::string& uid = "UID1") {
        // One mask entry per top-level member, so the update touches exactly the members given and
        // the rules judge just those.
        std::vector<firestore::FieldPath> mask;
        for (const auto& [name, value] : members.items()) mask.push_back({{name}});
        auto written = engine_->commit(
            {firestore::update_write(path_, firestore::plain_to_fields(members), mask)},
            firestore::Caller::account(uid));
        // Only whether the commit went through is reported.
        return written.has_value();
    }

    store::Database database_ = store::Database::open(":memory:").value();
    std::unique_ptr<firestore::Engine> engine_;
    std::string path_;
};

TEST_F(NotificationsTest, TheServerWritesAnUnreadNoticeThatLeadsToTheReservation) {
    const auto stored = reservations::plain_record(*engine_->get(path_));
    EXPECT_EQ(stored.at("type"), "reservation");
    EXPECT_EQ(stored.at("typeLabel"), "New reservation");
    EXPECT_EQ(stored.at("message"), "Reservation #1042 was created.");
    EXPECT_EQ(stored.at("reservationId"), "r1");
    EXPECT_EQ(stored.at("user").at("email"), "admin@example.com");
    EXPECT_EQ(stored.at("readed"), false);
    EXPECT_TRUE(stored.at("readed_at").is_null());
    EXPECT_EQ(stored.at("dismissed"), false);
    // Only the presence of created_at is pinned here, in whichever JSON shape plain_record gives a
    // timestamp.
    EXPECT_TRUE(stored.at("created_at").is_number() || stored.at("created_at").is_string() ||
                stored.at("created_at").is_object());
    // A deleted reservation's notice names it but has nowhere to lead.
    const auto deleted = reservation_notice(ReservationEvent::Deleted, "r1", "", "");
    EXPECT_FALSE(deleted.targets.contains("reservationId"));
    EXPECT_EQ(deleted.message, "Reservation #r1 was deleted.");
}

TEST_F(NotificationsTest, TheWorkspaceChangesOnlyTheReadAndDismissedFlags) {
    struct Case {
        const char* name;
        json members;
        bool allowed;
    };
    // A single server-owned member in the mask refuses the whole update, flags included.
    for (const auto& [name, members, allowed] : std::initializer_list<Case>{
             {"mark read", {{"readed", true}, {"readed_at", "1700000000999"}}, true},
             {"dismiss", {{"dismissed", true}, {"dismissed_at", "1700000000999"}}, true},
             {"restore", {{"dismissed", false}, {"dismissed_at", nullptr}}, true},
             {"message", {{"message", "Rewritten"}}, false},
             {"type", {{"type", "user-linking"}}, false},
             {"target", {{"reservationId", "someone-elses"}}, false},
             {"created_at", {{"created_at", 0}}, false},
             {"flag with a server member", {{"readed", true}, {"typeLabel", "x"}}, false},
         }) {
        EXPECT_EQ(workspace_may_update(members), allowed) << name;
    }
    // The refused updates left the server members as they were.
    EXPECT_EQ(reservations::plain_record(*engine_->get(path_)).at("message"),
              "Reservation #1042 was created.");
    // Another account may not touch the flags either.
    EXPECT_FALSE(workspace_may_update({{"readed", true}}, "UID2"));
}

TEST_F(NotificationsTest, TheWorkspaceNeitherCreatesReplacesNorDeletesNotices) {
    const auto account = firestore::Caller::account("UID1");
    const auto fields = firestore::plain_to_fields({{"readed", true}});
    // A set write replaces the whole document, so it is refused even though its only member is a
    // flag. Creating a notice under a new id and deleting one are refused too.
    EXPECT_FALSE(
        engine_->commit({firestore::set_write(path_, fields)}, account));  // whole document
    EXPECT_FALSE(engine_->commit({firestore::set_write("users/UID1/notifications/forged", fields)},
                                 account));
    EXPECT_FALSE(engine_->commit({firestore::delete_write(path_)}, account));
}

}  // namespace
}  // namespace lc::api::activity
