#include <gtest/gtest.h>

#include "firestore/rules.hpp"

namespace lc::firestore {
namespace {

TEST(Rules, ReadsStayInsideTheAccountsTreeAndTheGlobalLists) {
    const Caller owner = Caller::account("u1");
    struct Case {
        const char* path;
        bool document;  // false: a collection
        bool allowed;
    };
    for (const auto& [path, document, allowed] : std::initializer_list<Case>{
             {"users/u1", true, true},
             {"users/u1/reservations/r1", true, true},
             {"users/u1/reservations/r1/offers", false, true},
             {"users/u1/notifications", false, true},
             {"statuses", false, true},
             {"job-types/j1", true, true},
             {"vehicle-types", false, true},
             {"users/u2", true, false},
             {"users/u2/reservations", false, false},
             {"users/u10/reservations", false, false},
             {"users", false, false},
             {"companies/c1", true, false},
             {"payments", false, false},
         }) {
        const bool result = document ? may_read_document(owner, path) : may_read_collection(owner, path);
        EXPECT_EQ(result, allowed) << path;
    }
    EXPECT_FALSE(may_read_collection(Caller::anonymous(), "statuses"));
    EXPECT_FALSE(may_read_document(Caller::anonymous(), "users/u1"));
    EXPECT_TRUE(may_read_document(Caller::server_side(), "users/u2/reservations/r1"));
}

Write update_of(const char* path, std::vector<std::string> fields) {
    std::vector<FieldPath> mask;
    for (auto& field : fields) mask.push_back(*parse_field_path(field));
    return update_write(path, nlohmann::json::object(), std::move(mask));
}

TEST(Rules, WritesOnlyWhereTheWorkspaceWritesDirectly) {
    const Caller owner = Caller::account("u1");
    struct Case {
        const char* what;
        Write write;
        bool exists;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"create a community", set_write("users/u1/communities/c1", {}), false, true},
        {"community member", set_write("users/u1/communities/c1/group/m1", {}), false, true},
        {"dotted vehicle-type update", update_of("users/u1/vehicle-types/v1", {"rates.requestQuoteMode"}), true, true},
        {"docs library delete", delete_write("users/u1/docs-library/d1"), true, true},
        {"company profile order", update_of("users/u1/company-profiles/p1", {"order"}), true, true},
        {"company profile name", update_of("users/u1/company-profiles/p1", {"name"}), true, false},
        {"company profile create", set_write("users/u1/company-profiles/p1", {}), false, false},
        {"company profile area", set_write("users/u1/company-profiles/p1/areas/a1", {}), true, true},
        {"merchant order", update_of("users/u1/merchant-accounts/m1", {"order"}), true, true},
        {"merchant delete", delete_write("users/u1/merchant-accounts/m1"), true, true},
        {"merchant full set", set_write("users/u1/merchant-accounts/m1", {}), true, false},
        {"client delete", delete_write("users/u1/clients/c1"), true, true},
        {"client update", update_of("users/u1/clients/c1", {"name"}), true, false},
        {"client passenger", set_write("users/u1/clients/c1/passengers/p1", {}), false, false},
        {"notification flags", update_of("users/u1/notifications/n1", {"readed", "readed_at"}), true, true},
        {"notification create", set_write("users/u1/notifications/n1", {}), false, false},
        {"linked user readed", update_of("users/u1/linked-users/l1", {"readed"}), true, true},
        {"linked user other field", update_of("users/u1/linked-users/l1", {"role"}), true, false},
        {"account document", update_of("users/u1", {"code"}), true, false},
        {"reservation", update_of("users/u1/reservations/r1", {"status"}), true, false},
        {"job log", set_write("users/u1/reservations/r1/job-logs/j1", {}), false, false},
        {"live change notice", set_write("users/u1/live-api-changes/x", {}), false, false},
        {"global status", set_write("statuses/s1", {}), false, false},
        {"another account's fleet", set_write("users/u2/fleet/f1", {}), false, false},
    };
    for (const auto& [what, write, exists, allowed] : cases) {
        const auto result = check_write(owner, write, exists);
        EXPECT_EQ(result.has_value(), allowed) << what;
        if (!result) {
            EXPECT_EQ(result.error().code, Code::PermissionDenied) << what;
            EXPECT_EQ(result.error().message, "Missing or insufficient permissions.");
        }
    }
    EXPECT_FALSE(check_write(Caller::anonymous(), set_write("users/u1/reports/r1", {}), false));
    EXPECT_TRUE(check_write(Caller::server_side(), set_write("statuses/s1", {}), false));
}

}  // namespace
}  // namespace lc::firestore
