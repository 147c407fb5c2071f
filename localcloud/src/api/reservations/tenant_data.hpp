#pragma once
// A company's reservation documents as the endpoints and the seed read and write them through
// the Firestore engine (so open listeners see every change): plain records in, plain records
// out, status ids looked up by name, and the job-log entry and change notice that accompany
// every write.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/random_text.hpp"
#include "firestore/documents.hpp"

namespace lc::api::reservations {

std::int64_t now_seconds();

std::string reservation_path(std::string_view uid, std::string_view id);

// The stored reservation as a plain record with its `id`; nullopt when absent. Ids with a
// slash never name a document.
std::optional<nlohmann::json> load_reservation(const firestore::Engine& engine,
                                               std::string_view uid, std::string_view id);
// The stored fields' JSON text of a reservation, not decoded; nullptr when absent.
std::shared_ptr<const std::string> reservation_fields_text(const firestore::Engine& engine,
                                                           std::string_view uid,
                                                           std::string_view id);
// The company's reservation documents (valid until the next commit) and, for each, the plain
// members the list query filters and sorts by, with `id` and the document's position in `index`.
std::vector<const firestore::Document*> reservation_documents(const firestore::Engine& engine,
                                                              std::string_view uid);
// The texts free-text search looks through are read only when `for_search` asks for them.
enum class ForSearch { No, Yes };
nlohmann::json list_members(const firestore::Document& document, std::size_t index,
                            ForSearch for_search);
nlohmann::json plain_record(const firestore::Document& document);
// A tenant document (company profile, client, ...) as a plain record with its id.
std::optional<nlohmann::json> load_tenant_document(const firestore::Engine& engine,
                                                   std::string_view uid,
                                                   std::string_view collection,
                                                   std::string_view id);
std::vector<nlohmann::json> load_collection(const firestore::Engine& engine,
                                            std::string_view collection_path);

// The id of the global status of that type with one of the names (trimmed, any case).
std::optional<std::string> status_id(const firestore::Engine& engine, std::string_view type,
                                     const std::vector<std::string_view>& names);
// The status's name for an id, or nullopt.
std::optional<std::string> status_name(const firestore::Engine& engine, std::string_view id);

// Stored fields for a plain record: `id` left out, `createdAt`/`updatedAt` seconds stored as
// timestamps.
firestore::Fields reservation_fields(nlohmann::json record);

// The users/{uid}/live-api-changes notice of one change. Job logs are not written here: they
// hold the driver application's trip events only.
void add_change_notice(std::vector<firestore::Write>& writes, std::string_view uid,
                       std::string_view reservation_id, const nlohmann::json& readable_id,
                       std::string_view scope, std::int64_t at_seconds);

}  // namespace lc::api::reservations
