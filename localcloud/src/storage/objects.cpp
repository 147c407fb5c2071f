/*
 * Keeps storage objects as metadata rows in the database, with their bytes in files named by
 * random file ids in one directory. A direct put writes the file durably first; record then
 * inserts or replaces the row and removes the file of any object it replaced. Resumable uploads
 * grow a ".part" file chunk by chunk, tracked by a storage_uploads row, and finalize_upload
 * renames that file into place before recording it. Because files are written before their rows
 * commit, open sweeps away files that no row refers to. Metadata is validated before every write
 * and stored as JSON text.
 */
#include "storage/objects.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <set>

#include <fmt/format.h>

#include "auth/base64url.hpp"
#include "try.hpp"

namespace lc::storage {

namespace {

// Objects are keyed by (bucket, name), and file_id names the file that holds their bytes. Each
// upload row counts how many bytes of the file "<id>.part" have been accepted.
constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS storage_objects (
  bucket TEXT NOT NULL,
  name TEXT NOT NULL,
  file_id TEXT NOT NULL,
  size INTEGER NOT NULL,
  generation INTEGER NOT NULL,
  metageneration INTEGER NOT NULL,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  download_tokens TEXT NOT NULL,
  metadata TEXT NOT NULL,
  PRIMARY KEY (bucket, name)
);
CREATE TABLE IF NOT EXISTS storage_uploads (
  id TEXT PRIMARY KEY,
  bucket TEXT NOT NULL,
  name TEXT NOT NULL,
  owner_uid TEXT NOT NULL,
  metadata TEXT NOT NULL,
  total_size INTEGER NOT NULL,
  received INTEGER NOT NULL,
  created_ms INTEGER NOT NULL
);
)sql";

// read_object depends on this column order, because its indexes 0 to 9 follow this list. record's
// INSERT binds its values in the same order.
constexpr std::string_view object_columns =
    "bucket, name, file_id, size, generation, metageneration, created_ms, updated_ms, "
    "download_tokens, metadata";

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Converts the seconds with gmtime_r and strftime, then appends ms % 1000 as three digits and a
// trailing Z, giving "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC.
std::string rfc3339(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:03}Z", text, ms % 1000);
}

// Owns one descriptor and closes it when it leaves scope, so the early returns below do not leave
// descriptors open.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string errno_text() { return std::strerror(errno); }

// Loops because write may accept fewer bytes than asked. A call interrupted with EINTR is retried,
// and any other error stops the loop with strerror's text.
tl::expected<void, std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return tl::unexpected(errno_text());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// An fsync on the directory makes a rename inside it durable, not only the file's contents.
tl::expected<void, std::string> sync_directory(const std::filesystem::path& dir) {
    Fd handle{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (handle.fd < 0 || ::fsync(handle.fd) != 0) return tl::unexpected(errno_text());
    return {};
}

// Writes a new file so that it is either complete and durable or absent.
tl::expected<void, std::string> write_file_durably(const std::filesystem::path& file,
                                                   std::string_view bytes) {
    auto temporary = file;
    temporary += ".tmp";
    {
        // This inner block closes the descriptor before the rename.
        Fd handle{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        if (handle.fd < 0) return tl::unexpected(errno_text());
        if (auto written = write_all(handle.fd, bytes); !written) return written;
        if (::fsync(handle.fd) != 0) return tl::unexpected(errno_text());
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) return tl::unexpected(errno_text());
    return sync_directory(file.parent_path());
}

// Serialises all five text fields and the custom map. metadata_from_text reads the text back
// through the same patch rules.
std::string metadata_to_text(const ObjectMetadata& metadata) {
    return nlohmann::json{{"contentType", metadata.content_type},
                          {"cacheControl", metadata.cache_control},
                          {"contentDisposition", metadata.content_disposition},
                          {"contentEncoding", metadata.content_encoding},
                          {"contentLanguage", metadata.content_language},
                          {"metadata", metadata.custom}}
        .dump();
}

// Parses without exceptions. Text that is not a JSON object, or that fails the patch rules, yields
// default metadata instead of an error.
ObjectMetadata metadata_from_text(const std::string& text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    return metadata_from_json(value.is_object() ? value : nlohmann::json::object()).value_or(ObjectMetadata{});
}

// Expects a row selected with object_columns, in that column order.
StoredObject read_object(const store::Statement& row) {
    StoredObject object;
    object.bucket = row.column_text(0);
    object.name = row.column_text(1);
    object.file_id = row.column_text(2);
    object.size = row.column_int64(3);
    object.generation = row.column_int64(4);
    object.metageneration = row.column_int64(5);
    object.created_ms = row.column_int64(6);
    object.updated_ms = row.column_int64(7);
    object.download_tokens = row.column_text(8);
    object.metadata = metadata_from_text(row.column_text(9));
    return object;
}

// 128 random bits; whoever holds the token may download the object.
std::string new_download_token() { return auth::random_token(16); }

}  // namespace

// Builds metadata by applying the whole value as a patch to defaults, so any absent field stays
// empty.
tl::expected<ObjectMetadata, std::string> metadata_from_json(const nlohmann::json& value) {
    ObjectMetadata metadata;
    if (!value.is_object()) return tl::unexpected(std::string("Object metadata must be a JSON object"));
    TRY(apply_metadata_patch(metadata, value));
    return metadata;
}

// Fields absent from the patch keep their values, a null clears a field to "", and a string
// replaces the field's value.
tl::expected<void, std::string> apply_metadata_patch(ObjectMetadata& metadata,
                                                     const nlohmann::json& patch) {
    if (!patch.is_object()) return tl::unexpected(std::string("Object metadata must be a JSON object"));
    // Pointers to members let one loop handle the five string fields alike.
    const std::pair<const char*, std::string ObjectMetadata::*> fields[] = {
        {"contentType", &ObjectMetadata::content_type},
        {"cacheControl", &ObjectMetadata::cache_control},
        {"contentDisposition", &ObjectMetadata::content_disposition},
        {"contentEncoding", &ObjectMetadata::content_encoding},
        {"contentLanguage", &ObjectMetadata::content_language},
    };
    for (const auto& [name, member] : fields) {
        auto it = patch.find(name);
        if (it == patch.end()) continue;
        if (it->is_null()) {
            metadata.*member = "";
        } else if (it->is_string()) {
            auto text = it->get<std::string>();
            // Only line breaks are checked here; validate_metadata applies the wider
            // control-character rule before any write.
            if (text.find_first_of("\r\n") != std::string::npos) {
                return tl::unexpected(fmt::format("\"{}\" must not contain line breaks", name));
            }
            metadata.*member = std::move(text);
        } else {
            return tl::unexpected(fmt::format("\"{}\" must be a string", name));
        }
    }
    // Merges the custom map key by key. A null entry erases its key, a string is stored as it is,
    // and any other value is stored as its JSON text, so 3 becomes "3".
    if (auto custom = patch.find("metadata"); custom != patch.end() && !custom->is_null()) {
        if (!custom->is_object()) return tl::unexpected(std::string("\"metadata\" must be an object"));
        for (const auto& [key, entry] : custom->items()) {
            if (entry.is_null()) {
                metadata.custom.erase(key);
            } else if (entry.is_string()) {
                metadata.custom[key] = entry;
            } else {
                metadata.custom[key] = entry.dump();
            }
        }
    } else if (custom != patch.end()) {
        // A null "metadata" clears the whole custom map.
        metadata.custom = nlohmann::json::object();
    }
    return {};
}

// Refuses any C0 control character or DEL in the five text fields. put, record, update_metadata
// and start_upload call it before they write.
tl::expected<void, std::string> validate_metadata(const ObjectMetadata& metadata) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"contentType", &metadata.content_type},
        {"cacheControl", &metadata.cache_control},
        {"contentDisposition", &metadata.content_disposition},
        {"contentEncoding", &metadata.content_encoding},
        {"contentLanguage", &metadata.content_language},
    };
    for (const auto& [name, text] : fields) {
        if (std::any_of(text->begin(), text->end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
            return tl::unexpected(fmt::format(
                "\"{}\" must not contain line breaks or other control characters", name));
        }
    }
    return {};
}

// Builds the JSON resource that is sent to clients. Numbers go out as strings, and an empty
// content type is reported as application/octet-stream. The etag joins generation and
// metageneration, so generation 5000 with metageneration 2 gives "5000-2".
nlohmann::json object_resource(const StoredObject& object) {
    const auto& m = object.metadata;
    nlohmann::json resource = {
        {"kind", "storage#object"},
        {"name", object.name},
        {"bucket", object.bucket},
        {"generation", std::to_string(object.generation)},
        {"metageneration", std::to_string(object.metageneration)},
        {"contentType", m.content_type.empty() ? "application/octet-stream" : m.content_type},
        {"timeCreated", rfc3339(object.created_ms)},
        {"updated", rfc3339(object.updated_ms)},
        {"storageClass", "STANDARD"},
        {"size", std::to_string(object.size)},
        {"etag", fmt::format("{}-{}", object.generation, object.metageneration)},
        {"downloadTokens", object.download_tokens},
        {"metadata", m.custom},
    };
    // These optional fields appear only when they are set.
    if (!m.cache_control.empty()) resource["cacheControl"] = m.cache_control;
    if (!m.content_disposition.empty()) resource["contentDisposition"] = m.content_disposition;
    if (!m.content_encoding.empty()) resource["contentEncoding"] = m.content_encoding;
    if (!m.content_language.empty()) resource["contentLanguage"] = m.content_language;
    return resource;
}

// Creates the directory, checks whether storage_objects already exists, and then creates the
// tables.
tl::expected<ObjectStore, std::string> ObjectStore::open(store::Database& database,
                                                         std::filesystem::path objects_dir) {
    std::error_code error;
    std::filesystem::create_directories(objects_dir, error);
    if (error) {
        return tl::unexpected(fmt::format("Unable to create {}: {}", objects_dir.string(), error.message()));
    }
    // This check runs before the schema does, because exec creates the table.
    auto existing = TRY(database.prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'storage_objects'"));
    auto had_tables = TRY(existing.step());
    TRY(database.exec(schema));
    ObjectStore store(database, std::move(objects_dir));
    const bool has_files = std::filesystem::directory_iterator(store.dir_, error) !=
                           std::filesystem::directory_iterator();
    // If the tables were just created but the directory already holds files, no row refers to
    // those files yet, so a sweep would delete every one of them. The sweep is skipped instead,
    // and skipped_orphan_sweep_ records that.
    if (!had_tables && has_files) {
        store.skipped_orphan_sweep_ = true;
    } else {
        TRY(store.remove_orphans());
    }
    return store;
}

// Files written before a crash whose metadata never committed are removed at start.
tl::expected<void, std::string> ObjectStore::remove_orphans() {
    // The referenced names are each object's file_id and each upload's "<id>.part". Any other
    // entry in the directory, including a leftover .tmp file, is removed.
    std::set<std::string> referenced;
    for (const char* sql : {"SELECT file_id FROM storage_objects",
                            "SELECT id || '.part' FROM storage_uploads"}) {
        auto statement = TRY(database_->prepare(sql));
        while (true) {
            auto row = TRY(statement.step());
            if (!row) break;
            referenced.insert(statement.column_text(0));
        }
    }
    std::error_code error;
    // Errors from the directory walk and from each removal are not reported; only database errors
    // above end the sweep.
    for (const auto& entry : std::filesystem::directory_iterator(dir_, error)) {
        const auto name = entry.path().filename().string();
        if (!referenced.count(name)) std::filesystem::remove(entry.path(), error);
    }
    return {};
}

// Takes 18 random bytes from auth::random_token; the result names a file in dir_.
std::string ObjectStore::new_file_id() {
    return auth::random_token(18);
}

tl::expected<void, std::string> ObjectStore::write_bytes(const std::filesystem::path& objects_dir,
                                                         const std::string& file_id,
                                                         std::string_view bytes) {
    // The size is checked before anything is written.
    if (static_cast<std::int64_t>(bytes.size()) > max_object_size) {
        return tl::unexpected(fmt::format("An object holds at most {} bytes", max_object_size));
    }
    if (auto written = write_file_durably(objects_dir / file_id, bytes); !written) {
        return tl::unexpected(
            fmt::format("Unable to store the object's bytes: {}", written.error()));
    }
    return {};
}

// Writes the bytes under a fresh file id first, then records the row. record removes the file if
// recording fails.
tl::expected<StoredObject, std::string> ObjectStore::put(const std::string& bucket,
                                                         const std::string& name,
                                                         std::string_view bytes,
                                                         ObjectMetadata metadata) {
    TRY(validate_metadata(metadata));
    const std::string file_id = new_file_id();
    TRY(write_bytes(dir_, file_id, bytes));
    return record(bucket, name, file_id, static_cast<std::int64_t>(bytes.size()),
                  std::move(metadata));
}

tl::expected<StoredObject, std::string> ObjectStore::record(const std::string& bucket,
                                                            const std::string& name,
                                                            const std::string& file_id,
                                                            std::int64_t size,
                                                            ObjectMetadata metadata) {
    // Every failure after this point removes the new file, so a failed record leaves no
    // unreferenced file behind.
    auto forget_file = [&] {
        std::error_code ignored;
        std::filesystem::remove(dir_ / file_id, ignored);
    };
    if (auto valid = validate_metadata(metadata); !valid) {
        forget_file();
        return tl::unexpected(valid.error());
    }
    // The previous row is read before the INSERT so that the replaced object's file id is still
    // known afterwards.
    auto previous = find(bucket, name);
    if (!previous) {
        forget_file();
        return tl::unexpected(previous.error());
    }
    StoredObject object;
    object.bucket = bucket;
    object.name = name;
    object.file_id = file_id;
    object.size = size;
    object.created_ms = now_ms();
    object.updated_ms = object.created_ms;
    // The generation is the creation time in microseconds at millisecond precision, so created_ms
    // 5 gives generation 5000. Every put starts metageneration at 1 and issues a new download
    // token.
    object.generation = object.created_ms * 1000;
    object.metageneration = 1;
    object.download_tokens = new_download_token();
    object.metadata = std::move(metadata);
    // INSERT OR REPLACE overwrites any existing (bucket, name) row, so a replaced object gets new
    // timestamps, a new generation and a new token.
    auto stored = database_->execute(
        fmt::format("INSERT OR REPLACE INTO storage_objects ({}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    object_columns),
        object.bucket, object.name, object.file_id, object.size, object.generation,
        object.metageneration, object.created_ms, object.updated_ms, object.download_tokens,
        metadata_to_text(object.metadata));
    if (!stored) {
        forget_file();
        return tl::unexpected(stored.error());
    }
    // The old file is removed only after the new row has committed, so a failure before that point
    // leaves the previous object readable.
    if (*previous) {
        std::error_code ignored;
        std::filesystem::remove(dir_ / (*previous)->file_id, ignored);
    }
    return object;
}

// A missing row is returned as an empty optional, not as an error.
tl::expected<std::optional<StoredObject>, std::string> ObjectStore::find(const std::string& bucket,
                                                                         const std::string& name) {
    auto statement = TRY(database_->prepare(fmt::format(
        "SELECT {} FROM storage_objects WHERE bucket = ? AND name = ?", object_columns)));
    statement.bind_all(bucket, name);
    auto row = TRY(statement.step());
    if (!row) return std::optional<StoredObject>{};
    return std::optional<StoredObject>(read_object(statement));
}

tl::expected<std::string, std::string> ObjectStore::read_bytes(const StoredObject& object) {
    return read_file(dir_, object);
}

// Reads exactly object.size bytes and retries reads interrupted by EINTR. If the file is shorter
// than that, the read returns 0 and this is an error; any bytes beyond object.size are not read.
tl::expected<std::string, std::string> ObjectStore::read_file(
    const std::filesystem::path& objects_dir, const StoredObject& object) {
    Fd handle{::open((objects_dir / object.file_id).c_str(), O_RDONLY | O_CLOEXEC)};
    if (handle.fd < 0) return tl::unexpected(fmt::format("Unable to read the object: {}", errno_text()));
    // A size of zero skips the loop and returns an empty string.
    std::string bytes(static_cast<std::size_t>(object.size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(handle.fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return tl::unexpected(std::string("The object's stored bytes are incomplete"));
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// Returns false when nothing is stored under the name. The row is deleted before the file, so a
// crash between the two steps leaves an unreferenced file for the next start-up sweep.
tl::expected<bool, std::string> ObjectStore::remove(const std::string& bucket, const std::string& name) {
    auto existing = TRY(find(bucket, name));
    if (!existing) return false;
    TRY(database_->execute("DELETE FROM storage_objects WHERE bucket = ? AND name = ?",
                                      bucket, name));
    std::error_code ignored;
    std::filesystem::remove(dir_ / existing->file_id, ignored);
    return true;
}

// Raises metageneration and sets updated_ms, but keeps generation. The WHERE on generation ties
// the update to the object as it was read, so a row that was replaced since then is left
// unchanged.
tl::expected<StoredObject, std::string> ObjectStore::update_metadata(const StoredObject& object,
                                                                     const ObjectMetadata& metadata) {
    TRY(validate_metadata(metadata));
    StoredObject updated = object;
    updated.metadata = metadata;
    updated.metageneration += 1;
    updated.updated_ms = now_ms();
    TRY(database_->execute(
        "UPDATE storage_objects SET metadata = ?, metageneration = ?, updated_ms = ? "
        "WHERE bucket = ? AND name = ? AND generation = ?",
        metadata_to_text(metadata), updated.metageneration, updated.updated_ms, object.bucket,
        object.name, object.generation));
    return updated;
}

tl::expected<Listing, std::string> ObjectStore::list(const std::string& bucket,
                                                     const std::string& prefix,
                                                     const std::string& delimiter,
                                                     std::size_t max_results,
                                                     const std::string& page_token) {
    auto statement = TRY(database_->prepare(
        // Compared as bytes: substr() on text counts characters, the prefix's size is in bytes.
        "SELECT name FROM storage_objects WHERE bucket = ? AND substr(CAST(name AS BLOB), 1, ?) = "
        "CAST(? AS BLOB) "
        "AND name > ? ORDER BY name"));
    // Binds the prefix's length in bytes. "name > page_token" resumes after the last name of the
    // previous page, and an empty token starts at the beginning.
    statement.bind_all(bucket, static_cast<std::int64_t>(prefix.size()), prefix, page_token);
    Listing listing;
    std::set<std::string> prefixes;
    std::size_t count = 0;
    while (true) {
        auto row = TRY(statement.step());
        if (!row) break;
        std::string name = statement.column_text(0);
        // With a delimiter, any name that contains it after the prefix is folded into a prefix
        // ending at the first such delimiter. For example, prefix "users/u1/" with delimiter "/"
        // turns "users/u1/a/b" into "users/u1/a/", and such names are never returned as items.
        if (!delimiter.empty()) {
            auto at = name.find(delimiter, prefix.size());
            if (at != std::string::npos) {
                prefixes.insert(name.substr(0, at + delimiter.size()));
                continue;
            }
        }
        // A further item after max_results items ends the page. The token is the last returned
        // name, so the next call continues strictly after it.
        if (count == max_results) {
            listing.next_page_token = listing.items.back();
            break;
        }
        listing.items.push_back(std::move(name));
        ++count;
    }
    // The std::set gives prefixes that are sorted and free of duplicates.
    listing.prefixes.assign(prefixes.begin(), prefixes.end());
    return listing;
}

// A negative total_size means the size was not announced, and the checks against it are then
// skipped.
tl::expected<UploadSession, std::string> ObjectStore::start_upload(const std::string& bucket,
                                                                   const std::string& name,
                                                                   const std::string& owner_uid,
                                                                   ObjectMetadata metadata,
                                                                   std::int64_t total_size) {
    TRY(validate_metadata(metadata));
    if (total_size > max_object_size) {
        return tl::unexpected(fmt::format("An object holds at most {} bytes", max_object_size));
    }
    // The session id comes from 24 random bytes and also names the upload's part file.
    UploadSession session{auth::random_token(24), bucket, name, owner_uid, std::move(metadata),
                          total_size, 0};
    // The empty part file is created durably before its row is inserted, so every committed upload
    // row has a file to append to.
    if (auto created = write_file_durably(dir_ / (session.id + ".part"), ""); !created) {
        return tl::unexpected(fmt::format("Unable to start the upload: {}", created.error()));
    }
    TRY(database_->execute(
        "INSERT INTO storage_uploads (id, bucket, name, owner_uid, metadata, total_size, received, "
        "created_ms) VALUES (?, ?, ?, ?, ?, ?, 0, ?)",
        session.id, bucket, name, owner_uid, metadata_to_text(session.metadata), total_size, now_ms()));
    return session;
}

tl::expected<std::optional<UploadSession>, std::string> ObjectStore::find_upload(const std::string& id) {
    auto statement = TRY(database_->prepare(
        "SELECT id, bucket, name, owner_uid, metadata, total_size, received FROM storage_uploads "
        "WHERE id = ?"));
    statement.bind(1, id);
    auto row = TRY(statement.step());
    if (!row) return std::optional<UploadSession>{};
    return std::optional<UploadSession>(UploadSession{
        statement.column_text(0), statement.column_text(1), statement.column_text(2),
        statement.column_text(3), metadata_from_text(statement.column_text(4)),
        statement.column_int64(5), statement.column_int64(6)});
}

// Chunks must arrive in order: the offset must equal the bytes already accepted, so after 4096
// accepted bytes only offset 4096 is taken. The end of the chunk is also bounded by the announced
// size and by max_object_size.
tl::expected<void, std::string> ObjectStore::check_chunk(const UploadSession& session,
                                                         std::int64_t offset,
                                                         std::size_t size) const {
    if (offset != session.received) {
        return tl::unexpected(fmt::format("The upload continues at byte {}, not {}", session.received, offset));
    }
    const std::int64_t after = session.received + static_cast<std::int64_t>(size);
    if (session.total_size >= 0 && after > session.total_size) {
        return tl::unexpected(std::string("The upload is longer than the size announced at its start"));
    }
    if (after > max_object_size) {
        return tl::unexpected(fmt::format("An object holds at most {} bytes", max_object_size));
    }
    return {};
}

tl::expected<void, std::string> ObjectStore::write_chunk(const std::filesystem::path& objects_dir,
                                                         const UploadSession& session,
                                                         std::string_view bytes) {
    const auto part = objects_dir / (session.id + ".part");
    Fd handle{::open(part.c_str(), O_WRONLY | O_CLOEXEC)};
    if (handle.fd < 0)
        return tl::unexpected(fmt::format("Unable to continue the upload: {}", errno_text()));
    // Write at the recorded offset: bytes of an unacknowledged earlier attempt are overwritten.
    if (::ftruncate(handle.fd, session.received) != 0 ||
        ::lseek(handle.fd, session.received, SEEK_SET) < 0) {
        return tl::unexpected(errno_text());
    }
    TRY(write_all(handle.fd, bytes));
    // The fsync happens before received advances, so received never counts bytes that are not on
    // disk.
    if (::fsync(handle.fd) != 0) return tl::unexpected(errno_text());
    return {};
}

tl::expected<UploadSession, std::string> ObjectStore::record_chunk(const UploadSession& session,
                                                                   std::size_t size) {
    UploadSession updated = session;
    updated.received += static_cast<std::int64_t>(size);
    // A compare-and-set on received. If another request advanced the upload after this session was
    // read, no row changes and the chunk is not counted.
    TRY(database_->execute("UPDATE storage_uploads SET received = ? WHERE id = ? AND received = ?",
                           updated.received, session.id, session.received));
    if (database_->changes() == 0)
        return tl::unexpected(std::string("The upload moved on meanwhile; query its state"));
    return updated;
}

// The order is to validate, write the bytes durably, then advance received. A failure after the
// write leaves received unchanged, and the next chunk at the same offset truncates and overwrites
// those bytes.
tl::expected<UploadSession, std::string> ObjectStore::append_upload(const UploadSession& session,
                                                                    std::int64_t offset,
                                                                    std::string_view bytes) {
    TRY(check_chunk(session, offset, bytes.size()));
    TRY(write_chunk(dir_, session, bytes));
    return record_chunk(session, bytes.size());
}

tl::expected<StoredObject, std::string> ObjectStore::finalize_upload(const UploadSession& session) {
    // With an announced size the upload must be complete. Without one, whatever has been received
    // becomes the object.
    if (session.total_size >= 0 && session.received != session.total_size) {
        return tl::unexpected(fmt::format("The upload has {} of {} bytes", session.received, session.total_size));
    }
    const auto part = dir_ / (session.id + ".part");
    // Uses a fresh file id instead of the part name, so the object's file is referenced by
    // storage_objects and the upload row can be dropped.
    const std::string file_id = new_file_id();
    // The part file was fsynced chunk by chunk; renaming it is the whole move.
    if (::rename(part.c_str(), (dir_ / file_id).c_str()) != 0) {
        return tl::unexpected(fmt::format("Unable to finish the upload: {}", errno_text()));
    }
    // Makes the rename durable before the row that refers to the new name commits.
    TRY(sync_directory(dir_));
    // On failure, record removes the renamed file, while the upload row stays.
    auto stored = record(session.bucket, session.name, file_id, session.received, session.metadata);
    if (!stored) return stored;
    (void)database_->execute("DELETE FROM storage_uploads WHERE id = ?", session.id);
    return stored;
}

tl::expected<void, std::string> ObjectStore::discard_upload(const UploadSession& session) {
    // The row goes first, then the file: if deleting the row fails, nothing is removed and the
    // upload stays usable.
    auto forgotten = database_->execute("DELETE FROM storage_uploads WHERE id = ?", session.id);
    if (!forgotten) return tl::unexpected(forgotten.error());
    std::error_code ignored;  // a part file already gone is what was wanted
    std::filesystem::remove(dir_ / (session.id + ".part"), ignored);
    return {};
}

}  // namespace lc::storage
