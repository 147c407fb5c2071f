/*
 * Runs ObjectStore and the metadata JSON helpers against a real SQLite database and objects
 * directory, created fresh under the temp directory for each test. The fixture opens the database
 * first and then the store over it. Tests drive one-shot puts, resumable sessions from start
 * through append to finalize or discard, listings, and reopening the store to trigger its sweep at
 * open. The number of entries in the objects directory is the outside check that bytes land under
 * random ids, that part files become object files, and that removed or discarded uploads leave
 * nothing behind.
 */
#include "storage/objects.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "auth/base64url.hpp"

namespace lc::storage {
namespace {

class ObjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps repeated or parallel runs from sharing a directory; TearDown
        // removes the database and the object files together.
        dir_ = std::filesystem::temp_directory_path() / ("tovra-objects-" + auth::random_token(6));
        std::filesystem::create_directories(dir_);
        // The database is opened before the store because ObjectStore::open keeps a reference to
        // it; std::optional lets emplace build these types once SetUp runs.
        database_.emplace(store::Database::open(dir_ / "cloud.db").value());
        store_.emplace(ObjectStore::open(*database_, dir_ / "objects").value());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::size_t files_in_objects() const {
        std::size_t count = 0;
        // Counts the direct entries of the objects directory without recursing.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_ / "objects")) ++count;
        return count;
    }
    ObjectMetadata typed(std::string type) {
        ObjectMetadata metadata;
        metadata.content_type = std::move(type);
        return metadata;
    }

    std::filesystem::path dir_;
    std::optional<store::Database> database_;
    std::optional<ObjectStore> store_;
};

TEST_F(ObjectStoreTest, StoresBytesUnderRandomFileNamesWhateverTheObjectName) {
    // The name climbs out of the bucket with ../ segments; because bytes are stored under a random
    // id, no file may appear at tmp/escaped and exactly one file exists.
    const std::string hostile = "users/u1/../../../../tmp/escaped";
    auto stored = store_->put("b", hostile, "payload", typed("text/plain"));
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(files_in_objects(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "tmp/escaped"));
    auto found = store_->find("b", hostile).value();
    ASSERT_TRUE(found);
    EXPECT_EQ(store_->read_bytes(*found).value(), "payload");
    EXPECT_EQ(found->metadata.content_type, "text/plain");
    EXPECT_FALSE(found->download_tokens.empty());

    // Putting the same name again still leaves one file and hands out a different download token
    // than the first put.
    auto replaced = store_->put("b", hostile, "second", typed("text/plain")).value();
    EXPECT_EQ(files_in_objects(), 1u);
    EXPECT_NE(replaced.download_tokens, found->download_tokens);
    EXPECT_TRUE(store_->remove("b", hostile).value());
    // The second remove finds nothing and reports false, not an error.
    EXPECT_FALSE(store_->remove("b", hostile).value());
    EXPECT_EQ(files_in_objects(), 0u);
}

TEST_F(ObjectStoreTest, ResumableUploadsContinueAtTheReceivedOffsetOnly) {
    // The announced total is 6 bytes: "abc" takes received to 3, and "defg" at offset 3 would
    // reach 7, past the announced size.
    auto session = store_->start_upload("b", "users/u1/big.bin", "u1", typed("application/pdf"), 6).value();
    session = store_->append_upload(session, 0, "abc").value();
    // Offset 0 is refused because 3 bytes were already received; only offset 3 continues.
    EXPECT_FALSE(store_->append_upload(session, 0, "abc"));    // wrong offset
    EXPECT_FALSE(store_->append_upload(session, 3, "defg"));   // longer than announced
    // Finalizing with 3 of 6 bytes fails; the session stays usable for the next chunk.
    EXPECT_FALSE(store_->finalize_upload(session));            // incomplete
    session = store_->append_upload(session, 3, "def").value();
    auto object = store_->finalize_upload(session).value();
    EXPECT_EQ(store_->read_bytes(object).value(), "abcdef");
    EXPECT_EQ(object.metadata.content_type, "application/pdf");
    // A finalized session is gone, so find_upload returns an empty optional.
    EXPECT_FALSE(store_->find_upload(session.id).value());
}

TEST_F(ObjectStoreTest, ListsWithPrefixDelimiterAndPages) {
    for (const char* name : {"users/u1/a", "users/u1/b", "users/u1/f/c", "users/u1/f/d", "users/u10/x"}) {
        ASSERT_TRUE(store_->put("b", name, "x", {}));
    }
    // With delimiter "/", users/u1/f/c and users/u1/f/d collapse into the single prefix
    // users/u1/f/; users/u10/x falls outside because the prefix ends with a slash.
    auto top = store_->list("b", "users/u1/", "/", 1000, "").value();
    EXPECT_EQ(top.items, (std::vector<std::string>{"users/u1/a", "users/u1/b"}));
    EXPECT_EQ(top.prefixes, (std::vector<std::string>{"users/u1/f/"}));
    // Without a delimiter the four names under users/u1/ come back two per page, and the second
    // page carries no further token.
    auto page = store_->list("b", "users/u1/", "", 2, "").value();
    EXPECT_EQ(page.items.size(), 2u);
    ASSERT_TRUE(page.next_page_token);
    auto rest = store_->list("b", "users/u1/", "", 2, *page.next_page_token).value();
    EXPECT_EQ(rest.items, (std::vector<std::string>{"users/u1/f/c", "users/u1/f/d"}));
    EXPECT_FALSE(rest.next_page_token);
}

TEST_F(ObjectStoreTest, FilesWithoutCommittedMetadataAreRemovedAtOpen) {
    ASSERT_TRUE(store_->put("b", "users/u1/kept", "x", {}));
    // A file with no metadata row stands for a crash between writing bytes and committing;
    // reopening the store must delete it and keep the committed one.
    std::ofstream(dir_ / "objects/orphan-from-a-crash") << "x";
    store_.emplace(ObjectStore::open(*database_, dir_ / "objects").value());
    EXPECT_EQ(files_in_objects(), 1u);
    EXPECT_TRUE(store_->find("b", "users/u1/kept").value());
}

TEST(ObjectMetadataJson, PatchesReplaceClearAndMerge) {
    // The patch sets cacheControl, removes key "a" through its null value, adds "c" and leaves "b"
    // untouched.
    ObjectMetadata metadata = metadata_from_json({{"contentType", "image/png"}, {"metadata", {{"a", "1"}, {"b", "2"}}}}).value();
    ASSERT_TRUE(apply_metadata_patch(metadata, {{"cacheControl", "no-cache"}, {"metadata", {{"a", nullptr}, {"c", "3"}}}}));
    EXPECT_EQ(metadata.cache_control, "no-cache");
    EXPECT_EQ(metadata.custom, (nlohmann::json{{"b", "2"}, {"c", "3"}}));
    // A number for contentType is a type error, and a line break in contentDisposition is refused
    // by the patch itself.
    EXPECT_FALSE(apply_metadata_patch(metadata, {{"contentType", 12}}));
    EXPECT_FALSE(apply_metadata_patch(metadata, {{"contentDisposition", "a\r\nb"}}));
}

TEST_F(ObjectStoreTest, RefusesMetadataWithLineBreaksInsteadOfLosingIt) {
    // Such a content type was once stored and then read back as no metadata at all.
    EXPECT_FALSE(store_->put("b", "users/u1/a", "x", typed("text/plain\nX-Injected: 1")));
    // Resumable starts check the metadata too, before any bytes arrive.
    EXPECT_FALSE(store_->start_upload("b", "users/u1/b", "u1", typed("image/png\r"), -1));
    auto stored = store_->put("b", "users/u1/c", "x", typed("text/plain")).value();
    ObjectMetadata changed = stored.metadata;
    changed.content_language = "en\n";
    // The refused update must leave the stored metadata as it was.
    EXPECT_FALSE(store_->update_metadata(stored, changed));
    EXPECT_EQ(store_->find("b", "users/u1/c").value()->metadata.content_type, "text/plain");
}

TEST_F(ObjectStoreTest, ListPrefixesCompareBytesNotCharacters) {
    // The prefix is matched byte for byte: only the name whose bytes begin with the whole prefix,
    // trailing slash included, is listed.
    for (const char* name :
         {"users/u1/caf\xc3\xa9/menu", "users/u1/cafe/menu", "users/u1/caf\xc3\xa9s"}) {
        ASSERT_TRUE(store_->put("b", name, "x", {}));
    }
    const auto listed = store_->list("b", "users/u1/caf\xc3\xa9/", "", 1000, "").value();
    EXPECT_EQ(listed.items, (std::vector<std::string>{"users/u1/caf\xc3\xa9/menu"}));
}

TEST_F(ObjectStoreTest, ResumableUploadsAreBoundedAndMovedIntoPlaceWhole) {
    // An announced size one byte over the limit is refused at start.
    EXPECT_FALSE(store_->start_upload("b", "users/u1/huge", "u1", {}, max_object_size + 1));
    auto session =
        store_->start_upload("b", "users/u1/open-ended", "u1", typed("text/plain"), -1).value();
    // A session that announced no size is still bounded by max_object_size per chunk.
    EXPECT_FALSE(store_->check_chunk(session, 0, static_cast<std::size_t>(max_object_size) + 1));
    session = store_->append_upload(session, 0, "abc").value();
    auto object = store_->finalize_upload(session).value();
    EXPECT_EQ(store_->read_bytes(object).value(), "abc");
    EXPECT_EQ(files_in_objects(), 1u);  // the part file became the object's file
}

TEST_F(ObjectStoreTest, DiscardedUploadsLeaveNeitherSessionNorBytes) {
    auto session = store_->start_upload("b", "users/u1/refused", "u1", typed("image/png"), -1).value();
    session = store_->append_upload(session, 0, "abc").value();
    // Discarding removes the session, its part file, and never creates an object.
    ASSERT_TRUE(store_->discard_upload(session));
    EXPECT_FALSE(store_->find_upload(session.id).value());
    EXPECT_EQ(files_in_objects(), 0u);
    EXPECT_FALSE(store_->find("b", "users/u1/refused").value());
}

TEST_F(ObjectStoreTest, AMissingDatabaseDoesNotSweepTheStoredFiles) {
    ASSERT_TRUE(store_->put("b", "users/u1/kept", "x", {}));
    // cloud.db lost or replaced: a database without storage tables next to stored files.
    store::Database fresh = store::Database::open(dir_ / "fresh.db").value();
    auto reopened = ObjectStore::open(fresh, dir_ / "objects").value();
    EXPECT_TRUE(reopened.skipped_orphan_sweep());
    // The file stored through the first database survives the reopen.
    EXPECT_EQ(files_in_objects(), 1u);
}

}  // namespace
}  // namespace lc::storage
