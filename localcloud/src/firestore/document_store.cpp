#include "firestore/document_store.hpp"

#include <fmt/format.h>

namespace lc::firestore {
namespace {

constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS firestore_documents (
    path TEXT PRIMARY KEY,
    collection TEXT NOT NULL,
    fields TEXT NOT NULL,
    create_seconds INTEGER NOT NULL,
    create_nanos INTEGER NOT NULL,
    update_seconds INTEGER NOT NULL,
    update_nanos INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS firestore_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    commit_version INTEGER NOT NULL,
    last_seconds INTEGER NOT NULL,
    last_nanos INTEGER NOT NULL
);
INSERT OR IGNORE INTO firestore_state (id, commit_version, last_seconds, last_nanos) VALUES (1, 0, 0, 0);
)sql";

Error storage_error(std::string_view what, const std::string& detail) {
    return Error{Code::Internal, fmt::format("Firestore storage failed to {}: {}", what, detail)};
}

}  // namespace

tl::expected<DocumentStore, Error> DocumentStore::open(store::Database& database) {
    if (auto created = database.exec(schema); !created) {
        return tl::unexpected(storage_error("create its tables", created.error()));
    }
    DocumentStore documents(database);
    if (auto loaded = documents.load(); !loaded) return tl::unexpected(loaded.error());
    return documents;
}

tl::expected<void, Error> DocumentStore::load() {
    auto state = database_->prepare("SELECT commit_version, last_seconds, last_nanos FROM firestore_state");
    if (!state) return tl::unexpected(storage_error("read its state", state.error()));
    if (auto row = state->step(); row && *row) {
        commit_version_ = state->column_int64(0);
        last_time_ = {state->column_int64(1), static_cast<std::int32_t>(state->column_int64(2))};
    }
    auto rows = database_->prepare(
        "SELECT path, collection, fields, create_seconds, create_nanos, update_seconds, update_nanos "
        "FROM firestore_documents");
    if (!rows) return tl::unexpected(storage_error("read documents", rows.error()));
    while (true) {
        auto row = rows->step();
        if (!row) return tl::unexpected(storage_error("read documents", row.error()));
        if (!*row) break;
        Document document;
        document.path = rows->column_text(0);
        auto fields = nlohmann::json::parse(rows->column_text(2), nullptr, false);
        document.fields = fields.is_object() ? std::move(fields) : nlohmann::json::object();
        document.create_time = {rows->column_int64(3), static_cast<std::int32_t>(rows->column_int64(4))};
        document.update_time = {rows->column_int64(5), static_cast<std::int32_t>(rows->column_int64(6))};
        const std::string id(document_id_of(document.path));
        collections_[rows->column_text(1)].insert_or_assign(id, std::move(document));
    }
    return {};
}

const Document* DocumentStore::find(std::string_view path) const {
    const Collection* documents = collection(collection_of(path));
    if (documents == nullptr) return nullptr;
    const auto it = documents->find(document_id_of(path));
    return it == documents->end() ? nullptr : &it->second;
}

const Collection* DocumentStore::collection(std::string_view collection_path) const {
    const auto it = collections_.find(std::string(collection_path));
    return it == collections_.end() || it->second.empty() ? nullptr : &it->second;
}

std::size_t DocumentStore::document_count() const {
    std::size_t count = 0;
    for (const auto& [path, documents] : collections_) count += documents.size();
    return count;
}

tl::expected<void, Error> DocumentStore::apply(const std::vector<DocumentChange>& changes, Timestamp commit_time) {
    auto transaction = store::Transaction::begin(*database_);
    if (!transaction) return tl::unexpected(storage_error("begin a transaction", transaction.error()));
    auto upsert = database_->prepare(
        "INSERT INTO firestore_documents "
        "(path, collection, fields, create_seconds, create_nanos, update_seconds, update_nanos) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(path) DO UPDATE SET fields = excluded.fields, "
        "create_seconds = excluded.create_seconds, create_nanos = excluded.create_nanos, "
        "update_seconds = excluded.update_seconds, update_nanos = excluded.update_nanos");
    auto remove = database_->prepare("DELETE FROM firestore_documents WHERE path = ?");
    if (!upsert) return tl::unexpected(storage_error("prepare a write", upsert.error()));
    if (!remove) return tl::unexpected(storage_error("prepare a delete", remove.error()));
    for (const auto& change : changes) {
        tl::expected<void, std::string> done;
        if (change.after) {
            const Document& document = *change.after;
            upsert->reset();
            upsert->bind_all(document.path, std::string(collection_of(document.path)),
                             document.fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                             document.create_time.seconds, document.create_time.nanos,
                             document.update_time.seconds, document.update_time.nanos);
            done = upsert->run();
        } else {
            remove->reset();
            remove->bind_all(change.path);
            done = remove->run();
        }
        if (!done) return tl::unexpected(storage_error("write a document", done.error()));
    }
    if (auto state = database_->execute(
            "UPDATE firestore_state SET commit_version = commit_version + 1, last_seconds = ?, last_nanos = ?",
            commit_time.seconds, commit_time.nanos);
        !state) {
        return tl::unexpected(storage_error("record the commit", state.error()));
    }
    if (auto committed = transaction->commit(); !committed) {
        return tl::unexpected(storage_error("commit", committed.error()));
    }
    ++commit_version_;
    last_time_ = std::max(last_time_, commit_time);
    for (const auto& change : changes) {
        const std::string id(document_id_of(change.path));
        if (change.after) {
            collections_[std::string(collection_of(change.path))].insert_or_assign(id, *change.after);
        } else if (const auto it = collections_.find(std::string(collection_of(change.path)));
                   it != collections_.end()) {
            it->second.erase(id);
        }
    }
    return {};
}

}  // namespace lc::firestore
