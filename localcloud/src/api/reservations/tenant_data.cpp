/*
 * Reads and writes a company's reservation documents, related tenant documents and global statuses
 * through the Firestore engine, turning stored fields into plain JSON records that carry their
 * `id`, and turning plain records back into stored fields. Lookups that take a caller-supplied uid
 * or id pass is_plain_id first, so an empty id or one containing a slash gives nullopt, nullptr or
 * an empty list instead of reaching another path. Single documents come from engine.find, and
 * collections come from engine.run queries ordered by document name. Nothing is committed here:
 * reservation_fields and add_change_notice only build fields and writes for the caller's batch.
 */
#include "api/reservations/tenant_data.hpp"

#include <fmt/format.h>

#include <chrono>

#include "api/reservations/plain_values.hpp"
#include "api/reservations/record_rules.hpp"

namespace lc::api::reservations {

namespace {

// A plain id is one path segment: "r1" passes, while "" and "a/b" are refused.
bool is_plain_id(std::string_view id) {
    return !id.empty() && id.find('/') == std::string_view::npos;
}

// Decodes every stored field, then sets `id` from the document's path, replacing any stored `id`
// member so the record always names the document it came from.
nlohmann::json with_id(const firestore::Document& document) {
    auto record = plain_of_fields(document.fields);
    record["id"] = std::string(firestore::document_id_of(document.path));
    return record;
}

}  // namespace

// Wall-clock seconds since the epoch, truncated to whole seconds by duration_cast.
std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Formats without checking its parts; reservation_fields_text checks both ids before calling it.
std::string reservation_path(std::string_view uid, std::string_view id) {
    return fmt::format("users/{}/reservations/{}", uid, id);
}

std::optional<nlohmann::json> load_reservation(const firestore::Engine& engine,
                                               std::string_view uid, std::string_view id) {
    return load_tenant_document(engine, uid, "reservations", id);
}

std::shared_ptr<const std::string> reservation_fields_text(const firestore::Engine& engine,
                                                           std::string_view uid,
                                                           std::string_view id) {
    // Both ids are checked before the path is built, so an id such as "x/y" cannot address a
    // document deeper in the tree.
    if (!is_plain_id(uid) || !is_plain_id(id)) return nullptr;
    return engine.fields_text(reservation_path(uid, id));
}

std::vector<const firestore::Document*> reservation_documents(const firestore::Engine& engine,
                                                              std::string_view uid) {
    if (!is_plain_id(uid)) return {};
    // Lists only the reservations collection directly under users/{uid}, ordered by the document
    // name key `__name__` so the order, and thus each document's index, is repeatable between
    // calls.
    firestore::Query query;
    query.parent = fmt::format("users/{}", uid);
    query.collection_id = "reservations";
    query.order_by.push_back({firestore::FieldPath{{"__name__"}}, false});
    return engine.run(query);
}

nlohmann::json plain_record(const firestore::Document& document) {
    return with_id(document);
}

// Builds a reduced record: the `always` members, the `searched` texts only with ForSearch::Yes,
// and from each nested pair only the inner member of a map; members the document lacks are left
// out rather than set to null.
nlohmann::json list_members(const firestore::Document& document, std::size_t index,
                            ForSearch for_search) {
    // Whole members the filters read; of the large embedded records only their ids and prices.
    static const char* const always[] = {"day",           "readableId",
                                         "createdAt",     "reservationStatus",
                                         "paymentStatus", "companyProfileId",
                                         "autoRate",      "generatedPrice",
                                         "price",         "fare",
                                         "total"};
    static const char* const searched[] = {"passengers", "passenger", "client",
                                           "pu",         "do",        "waypoints"};
    static const char* const nested[][2] = {{"companyProfile", "id"},
                                            {"companyProfile", "uid"},
                                            {"rateData", "price"},
                                            {"rateData", "roundedPrice"},
                                            {"ratesPack", "price"},
                                            {"ratesPack", "roundedPrice"},
                                            {"manualRatesPack", "roundedPrice"},
                                            {"manualRatesPack", "price"}};
    nlohmann::json record = nlohmann::json::object();
    const auto& fields = document.fields;
    for (const char* member : always) {
        if (auto it = fields.find(member); it != fields.end()) record[member] = plain_of_value(*it);
    }
    if (for_search == ForSearch::Yes) {
        for (const char* member : searched) {
            if (auto it = fields.find(member); it != fields.end())
                record[member] = plain_of_value(*it);
        }
    }
    for (const auto& [outer, inner] : nested) {
        auto it = fields.find(outer);
        if (it == fields.end()) continue;
        // When the outer field is not a map, the whole value is copied, and later pairs with the
        // same outer name copy the same value again.
        if (!it->contains("mapValue")) {
            record[outer] = plain_of_value(*it);  // null, or an old list of fares
            continue;
        }
        // The object is created only on the first pair for an outer name, so `rateData` keeps
        // `price` when the next pair adds `roundedPrice` beside it.
        if (!record.contains(outer)) record[outer] = nlohmann::json::object();
        // A map that lacks the inner member leaves the empty object in place, so `companyProfile`
        // can come out as {}.
        if (const auto* value =
                firestore::find_field(fields, firestore::FieldPath{{outer, inner}})) {
            record[outer][inner] = plain_of_value(*value);
        }
    }
    record["id"] = std::string(firestore::document_id_of(document.path));
    // The caller's position for the document, such as its place in the reservation_documents
    // result.
    record["index"] = index;
    return record;
}

std::optional<nlohmann::json> load_tenant_document(const firestore::Engine& engine,
                                                   std::string_view uid,
                                                   std::string_view collection,
                                                   std::string_view id) {
    if (!is_plain_id(uid) || !is_plain_id(id)) return std::nullopt;
    // The collection name is inserted as given; only uid and id are checked above.
    const auto* document = engine.find(fmt::format("users/{}/{}/{}", uid, collection, id));
    if (document == nullptr) return std::nullopt;
    return with_id(*document);
}

std::vector<nlohmann::json> load_collection(const firestore::Engine& engine,
                                            std::string_view collection_path) {
    firestore::Query query;
    // Splits at the last slash: "statuses" gives parent "" and collection "statuses";
    // "users/u1/clients" gives parent "users/u1" and collection "clients".
    auto slash = collection_path.rfind('/');
    query.parent =
        slash == std::string_view::npos ? "" : std::string(collection_path.substr(0, slash));
    query.collection_id = std::string(
        slash == std::string_view::npos ? collection_path : collection_path.substr(slash + 1));
    query.order_by.push_back({firestore::FieldPath{{"__name__"}}, false});
    std::vector<nlohmann::json> records;
    // Each document becomes a plain record with its id, kept in name order.
    for (const auto* document : engine.run(query)) records.push_back(with_id(*document));
    return records;
}

std::optional<std::string> status_id(const firestore::Engine& engine, std::string_view type,
                                     const std::vector<std::string_view>& names) {
    // The whole statuses collection is loaded once per call and scanned for each name.
    const auto statuses = load_collection(engine, "statuses");
    // Names are tried in the order given, so the first name with a matching status wins even when
    // a later name also matches; no names or no match gives nullopt.
    for (std::string_view name : names) {
        for (const auto& status : statuses) {
            if (text_member(status, "type") == type &&
                same_name(text_member(status, "name"), name)) {
                return text_member(status, "id");
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> status_name(const firestore::Engine& engine, std::string_view id) {
    if (!is_plain_id(id)) return std::nullopt;
    const auto* document = engine.find(fmt::format("statuses/{}", id));
    if (document == nullptr) return std::nullopt;
    auto name = text_member(plain_of_fields(document->fields), "name");
    // A status whose name reads as empty is reported as nullopt, the same as a missing status.
    return name.empty() ? std::nullopt : std::optional(name);
}

// The record is taken by value, so erasing `id` leaves the caller's record untouched.
firestore::Fields reservation_fields(nlohmann::json record) {
    record.erase("id");
    auto fields = firestore::plain_to_fields(record);
    // Only numeric seconds become timestamps, with zero nanoseconds: 1700000000 becomes a
    // timestamp at exactly that second; a string value keeps the form plain_to_fields gave it.
    for (const char* member : {"createdAt", "updatedAt"}) {
        if (auto it = record.find(member); it != record.end() && it->is_number()) {
            fields[member] = firestore::timestamp_value({it->get<std::int64_t>(), 0});
        }
    }
    return fields;
}

void add_change_notice(std::vector<firestore::Write>& writes, std::string_view uid,
                       std::string_view reservation_id, const nlohmann::json& readable_id,
                       std::string_view scope, std::int64_t at_seconds) {
    auto fields = firestore::plain_to_fields(
        {{"reservationId", reservation_id}, {"readableId", readable_id}, {"scope", scope}});
    fields["createdAt"] = firestore::timestamp_value({at_seconds, 0});
    // Every call appends one set write under a fresh new_document_id, so two notices for one
    // reservation are separate documents; nothing is stored until the caller commits the batch.
    writes.push_back(firestore::set_write(
        fmt::format("users/{}/live-api-changes/{}", uid, new_document_id()), std::move(fields)));
}

}  // namespace lc::api::reservations
