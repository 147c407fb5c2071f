/*
 * Table-driven tests of the access rules. Each case runs the read, query or write check for
 * account u1 and compares the result with its expected flag. Anonymous and server-side callers get
 * spot checks at the end of each test. Queries are parsed from REST JSON through parse_query, and
 * writes are built with set_write, update_write and delete_write, so the rules see the same parsed
 * forms the server handles.
 */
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
    // Each row picks the document or the collection check by its flag. users/u10 makes sure u1 is
    // not matched as a bare string prefix. The bare users collection is refused even though u1's
    // own document lies in it.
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
    // Anonymous callers are refused even the global lists, while the server side reads inside
    // another account's tree.
    EXPECT_FALSE(may_read_collection(Caller::anonymous(), "statuses"));
    EXPECT_FALSE(may_read_document(Caller::anonymous(), "users/u1"));
    EXPECT_TRUE(may_read_document(Caller::server_side(), "users/u2/reservations/r1"));
}

TEST(Rules, CollectionGroupQueriesOfAnAccountStayInsideItsTree) {
    // Names are written in the full form for database p, so the bounds are tested as a client
    // would send them.
    const DatabaseId database{"p"};
    const std::string names = "projects/p/databases/(default)/documents/";
    struct Case {
        const char* parent;
        std::string extra;  // appended to {"from":[{"collectionId":"items","allDescendants":true}]
        bool allowed;
    };
    const auto name = [&](const char* path) { return R"({"referenceValue":")" + names + path + "\"}"; };
    const std::string by_name = R"(,"orderBy":[{"field":{"fieldPath":"__name__"}}])";
    const auto name_filter = [&](const char* op, const char* path) {
        return R"({"fieldFilter":{"field":{"fieldPath":"__name__"},"op":")" + std::string(op) + R"(","value":)" +
               name(path) + "}}";
    };
    // An empty parent queries from the root, and only name bounds on both sides that lie inside
    // users/u1 allow it. The second range ends at users/u2, which is outside the tree. A startAt
    // alone leaves the top open. An OR of the two name filters bounds nothing, so it is refused
    // while the AND form passes.
    for (const auto& [parent, extra, allowed] : std::initializer_list<Case>{
             {"users/u1", "", true},
             {"users/u1/reservations/r1", "", true},
             {"users/u2", "", false},
             {"", "", false},
             {"", by_name + R"(,"startAt":{"values":[)" + name("users/u1") + R"(],"before":true},"endAt":{"values":[)" +
                      name("users/u1/\uf8ff") + R"(],"before":false})",
              true},
             {"", by_name + R"(,"startAt":{"values":[)" + name("users/u1") + R"(],"before":true},"endAt":{"values":[)" +
                      name("users/u2") + R"(],"before":false})",
              false},
             {"", by_name + R"(,"startAt":{"values":[)" + name("users/u1") + R"(],"before":true})", false},
             {"", R"(,"where":{"compositeFilter":{"op":"AND","filters":[)" + name_filter("GREATER_THAN_OR_EQUAL", "users/u1") +
                      "," + name_filter("LESS_THAN", "users/u1/\uf8ff") + "]}}",
              true},
             {"", R"(,"where":{"compositeFilter":{"op":"OR","filters":[)" + name_filter("GREATER_THAN_OR_EQUAL", "users/u1") +
                      "," + name_filter("LESS_THAN", "users/u1/\uf8ff") + "]}}",
              false},
         }) {
        // Every case queries all collections named items at any depth; only the parent and the
        // extra members differ.
        const std::string text = R"({"from":[{"collectionId":"items","allDescendants":true}])" + extra + "}";
        const auto query = parse_query(nlohmann::json::parse(text), parent, database);
        // ASSERT stops the case when parsing fails, so a parse error is never read as a refusal.
        ASSERT_TRUE(query) << text << ": " << query.error().message;
        EXPECT_EQ(may_run_query(Caller::account("u1"), *query, database), allowed) << parent << " " << text;
        // The server side may run every query, including the unbounded ones.
        EXPECT_TRUE(may_run_query(Caller::server_side(), *query, database));
    }
}

// Builds an update with empty data whose mask lists the given dotted field paths, such as
// {"rates.requestQuoteMode"} for one nested field. Each path is dereferenced without a check, so
// it must parse.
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
    // Each row pairs a write the workspace makes with near misses on the same collection. Company
    // profiles accept only an order update. Merchant accounts accept order updates and deletes but
    // not a full set. Clients accept only deletes. Notifications and linked users accept only
    // their readed flags. The account document, reservations, job logs, live change notices,
    // global lists and other accounts' trees all stay closed to u1.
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
    // A refusal must carry PermissionDenied with the fixed message that permission_denied()
    // builds.
    for (const auto& [what, write, exists, allowed] : cases) {
        const auto result = check_write(owner, write, exists);
        EXPECT_EQ(result.has_value(), allowed) << what;
        if (!result) {
            EXPECT_EQ(result.error().code, Code::PermissionDenied) << what;
            EXPECT_EQ(result.error().message, "Missing or insufficient permissions.");
        }
    }
    // Anonymous callers cannot write even inside an account tree, while the server side may write
    // the global lists.
    EXPECT_FALSE(check_write(Caller::anonymous(), set_write("users/u1/reports/r1", {}), false));
    EXPECT_TRUE(check_write(Caller::server_side(), set_write("statuses/s1", {}), false));
}

}  // namespace
}  // namespace lc::firestore
