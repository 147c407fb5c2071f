#pragma once
// Stored objects: bytes in <data>/objects/<random id> (never a path made from the object name),
// metadata in SQLite. A write is acknowledged only after the bytes are fsynced and the metadata
// transaction committed. Threading: the io_context thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "store/sqlite.hpp"

namespace lc::storage {

struct ObjectMetadata {
    std::string content_type;
    std::string cache_control;
    std::string content_disposition;
    std::string content_encoding;
    std::string content_language;
    nlohmann::json custom = nlohmann::json::object();  // string -> string
};

struct StoredObject {
    std::string bucket;
    std::string name;
    std::string file_id;
    std::int64_t size = 0;
    std::int64_t generation = 0;
    std::int64_t metageneration = 1;
    std::int64_t created_ms = 0;
    std::int64_t updated_ms = 0;
    std::string download_tokens;  // comma-separated, as the object resource carries them
    std::string md5_base64;
    ObjectMetadata metadata;
};

struct Listing {
    std::vector<std::string> prefixes;
    std::vector<std::string> items;
    std::optional<std::string> next_page_token;
};

struct UploadSession {
    std::string id;
    std::string bucket;
    std::string name;
    std::string owner_uid;
    ObjectMetadata metadata;
    std::int64_t total_size = -1;  // -1 when the client did not announce it
    std::int64_t received = 0;
};

// Reads the metadata members the SDK sends (contentType, cacheControl, ..., metadata).
// Unknown members are ignored; a member of the wrong type is an error.
tl::expected<ObjectMetadata, std::string> metadata_from_json(const nlohmann::json& value);
// Applies a PATCH body: members present replace, null clears, "metadata" keys merge
// (a null value removes the key).
tl::expected<void, std::string> apply_metadata_patch(ObjectMetadata& metadata,
                                                     const nlohmann::json& patch);
// Refuses metadata texts with control characters (a line break in a content type would end up
// in a response header).
tl::expected<void, std::string> validate_metadata(const ObjectMetadata& metadata);
// The object resource JSON the SDK reads.
nlohmann::json object_resource(const StoredObject& object);

// The largest object, whether uploaded in one request or resumably in many.
inline constexpr std::int64_t max_object_size = 512ll * 1024 * 1024;

class ObjectStore {
public:
  // Removes files whose metadata never committed (a crash between the two), except when the
  // database holds no storage tables yet while files exist: a missing or replaced cloud.db
  // must not cost every stored file.
  static tl::expected<ObjectStore, std::string> open(store::Database& database,
                                                     std::filesystem::path objects_dir);
  // Whether open() left the directory alone for that reason.
  bool skipped_orphan_sweep() const { return skipped_orphan_sweep_; }

  // Writing bytes durably takes long for large objects: write_bytes and write_chunk touch only
  // files and may run off the server's thread; record and record_chunk then commit the
  // metadata on it. put and append_upload do both in one call.
  static std::string new_file_id();
  static tl::expected<void, std::string> write_bytes(const std::filesystem::path& objects_dir,
                                                     const std::string& file_id,
                                                     std::string_view bytes);
  tl::expected<StoredObject, std::string> record(const std::string& bucket, const std::string& name,
                                                 const std::string& file_id, std::int64_t size,
                                                 ObjectMetadata metadata);
  static tl::expected<void, std::string> write_chunk(const std::filesystem::path& objects_dir,
                                                     const UploadSession& session,
                                                     std::string_view bytes);
  // Checks a chunk before it is written: the offset and the sizes.
  tl::expected<void, std::string> check_chunk(const UploadSession& session, std::int64_t offset,
                                              std::size_t size) const;
  tl::expected<UploadSession, std::string> record_chunk(const UploadSession& session,
                                                        std::size_t size);
  const std::filesystem::path& directory() const { return dir_; }

  tl::expected<StoredObject, std::string> put(const std::string& bucket, const std::string& name,
                                              std::string_view bytes, ObjectMetadata metadata);
  tl::expected<std::optional<StoredObject>, std::string> find(const std::string& bucket,
                                                              const std::string& name);
  tl::expected<std::string, std::string> read_bytes(const StoredObject& object);
  // The same, touching only the file (may run off the server's thread).
  static tl::expected<std::string, std::string> read_file(const std::filesystem::path& objects_dir,
                                                          const StoredObject& object);
  // false when there was no such object.
  tl::expected<bool, std::string> remove(const std::string& bucket, const std::string& name);
  tl::expected<StoredObject, std::string> update_metadata(const StoredObject& object,
                                                          const ObjectMetadata& metadata);
  tl::expected<Listing, std::string> list(const std::string& bucket, const std::string& prefix,
                                          const std::string& delimiter, std::size_t max_results,
                                          const std::string& page_token);

  tl::expected<UploadSession, std::string> start_upload(const std::string& bucket,
                                                        const std::string& name,
                                                        const std::string& owner_uid,
                                                        ObjectMetadata metadata,
                                                        std::int64_t total_size);
  tl::expected<std::optional<UploadSession>, std::string> find_upload(const std::string& id);
  // Appends bytes at `offset`, which must equal the bytes received so far; an upload grows to
  // at most its announced size and max_object_size.
  tl::expected<UploadSession, std::string> append_upload(const UploadSession& session,
                                                         std::int64_t offset,
                                                         std::string_view bytes);
  // Moves the received file into place (never reads it into memory).
  tl::expected<StoredObject, std::string> finalize_upload(const UploadSession& session);
  // Forgets an upload that will not be finished, with the bytes received so far.
  tl::expected<void, std::string> discard_upload(const UploadSession& session);

private:
    ObjectStore(store::Database& database, std::filesystem::path dir)
        : database_(&database), dir_(std::move(dir)) {}
    tl::expected<void, std::string> remove_orphans();

    store::Database* database_;
    std::filesystem::path dir_;
    bool skipped_orphan_sweep_ = false;
};

}  // namespace lc::storage
