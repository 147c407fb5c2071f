/*
 * Table-driven checks of the naming rules. They cover which names are canonical keys, which names
 * an account may write, which prefixes it may list, the folder_email form, and how storage paths
 * split into a bucket and a name.
 */
#include "storage/object_name.hpp"

#include <gtest/gtest.h>

namespace lc::storage {
namespace {

TEST(ObjectName, RefusesNamesThatAreNotCanonicalKeys) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Valid cases include UTF-8 bytes. Invalid cases cover leading, trailing and doubled slashes,
    // dot segments, a newline, an embedded NUL and an over-long name. The NUL case is built with
    // an explicit length of 11 so that the NUL survives.
    for (const auto& [name, valid] : std::vector<Case>{
             {"users/u1/logos/1700-logo.png", true},
             {"users/u1/a b (1).pdf", true},
             {"users/u1/\xc3\xa9t\xc3\xa9.png", true},
             {"", false},
             {"users//u1/x", false},
             {"/users/u1/x", false},
             {"users/u1/", false},
             {"users/u1/../u2/x", false},
             {"../../etc/passwd", false},
             {"users/u1/./x", false},
             {"users/u1/x\nSet-Cookie: y", false},
             {std::string("users/u1/\0x", 11), false},
             {"users/u1/" + std::string(1100, 'a'), false},
         }) {
        // The name is streamed on failure so that the failing case can be identified.
        EXPECT_EQ(validate_object_name(name).has_value(), valid) << name;
    }
}

TEST(ObjectName, AnAccountWritesOnlyInsideItsOwnFolders) {
    const std::string uid = "UID1";
    const std::string email = "Owner/Ops@Example.com";
    struct Case {
        std::string name;
        bool allowed;
    };
    // Matching is exact and case-sensitive. "users/uid1/" and "users/UID10/" are not this
    // account's folders, and neither the folder itself nor the folder name without its trailing
    // slash is writable.
    for (const auto& [name, allowed] : std::vector<Case>{
             {"users/UID1/docs-library/d1", true},
             {"users/Owner/Ops@Example.com/x", false},  // "/" splits the as-is form: not a folder
             {"users/owner-ops@example.com/agreements/commercial-partner/1-p.pdf", true},
             {"users/UID2/x", false},
             {"users/UID1", false},
             {"users/UID1/", false},
             {"users/UID10/x", false},
             {"users/uid1/x", false},
             {"users/UID1/../UID2/x", false},
             {"other/UID1/x", false},
             {"UID1/x", false},
         }) {
        EXPECT_EQ(may_write(uid, email, name), allowed) << name;
    }
    EXPECT_TRUE(may_write("UID1", "driver@tovra.local", "users/driver@tovra.local/vehicles/1-0-a.png"));
    // With an empty e-mail only the uid folder exists, and "users//x" also fails validation on its
    // empty segment.
    EXPECT_FALSE(may_write("UID1", "", "users//x"));
}

TEST(ObjectName, ListingStaysInsideTheFolders) {
    EXPECT_TRUE(may_list("UID1", "a@b.c", "users/UID1/"));
    EXPECT_TRUE(may_list("UID1", "a@b.c", "users/a@b.c/fleet/v1/"));
    EXPECT_FALSE(may_list("UID1", "a@b.c", "users/UID1"));  // would also list users/UID10/...
    EXPECT_FALSE(may_list("UID1", "a@b.c", "users/"));
    EXPECT_FALSE(may_list("UID1", "a@b.c", ""));
    // The "/../" check refuses this prefix even though its text starts with the account's folder.
    EXPECT_FALSE(may_list("UID1", "a@b.c", "users/UID1/../UID2/"));
}

TEST(ObjectName, FolderEmailIsTrimmedLowerCasedAndSlashFree) {
    // The spaces are trimmed, '\' and '/' both become '-', and the remaining bytes are
    // lower-cased.
    EXPECT_EQ(folder_email("  Ops\\Team/A@Example.COM "), "ops-team-a@example.com");
}

TEST(ObjectPath, DecodesTheNameAfterSplitting) {
    auto path = parse_object_path("/v0/b/tovra-local.appspot.com/o/users%2Fu1%2Fa%2Fb.png").value();
    EXPECT_EQ(path.bucket, "tovra-local.appspot.com");
    EXPECT_EQ(path.name, "users/u1/a/b.png");
    EXPECT_EQ(parse_object_path("/v0/b/bkt/o").value().name, std::nullopt);
    // These fail in turn for having no bucket, for missing "/o" after the bucket, for "/x" in
    // place of "/o", for a wrong version, and for an undecodable "%zz" escape in the name.
    for (std::string_view bad : {"/v0/b/", "/v0/b/bkt", "/v0/b/bkt/x/y", "/v1/b/bkt/o", "/v0/b/bkt/o/%zz"}) {
        EXPECT_FALSE(parse_object_path(bad)) << bad;
    }
}

}  // namespace
}  // namespace lc::storage
