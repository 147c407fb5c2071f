#pragma once
// Every document, kept in memory by collection for fast queries and written through to SQLite
// (table firestore_documents in <data>/cloud.db). A batch of changes is applied in memory only
// after its SQLite transaction committed, so memory never shows an unacknowledged write.
// Threading: io_context thread only.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "firestore/document.hpp"
#include "firestore/status.hpp"
#include "store/sqlite.hpp"

namespace lc::firestore {

struct DocumentChange {
    std::string path;
    std::optional<Document> before;
    std::optional<Document> after;  // nullopt: deleted
};

class DocumentStore {
public:
    // Creates the tables when missing and loads every document.
    static tl::expected<DocumentStore, Error> open(store::Database& database);

    const Document* find(std::string_view path) const;
    // nullptr when the collection holds no document.
    const Collection* collection(std::string_view collection_path) const;

    // Persists the changes and the new commit time in one transaction, then applies them.
    tl::expected<void, Error> apply(const std::vector<DocumentChange>& changes, Timestamp commit_time);

    // The latest time handed out as a commit or read time (survives restarts).
    Timestamp last_time() const { return last_time_; }
    std::int64_t commit_version() const { return commit_version_; }
    std::size_t document_count() const;

private:
    explicit DocumentStore(store::Database& database) : database_(&database) {}
    tl::expected<void, Error> load();

    store::Database* database_;
    std::unordered_map<std::string, Collection> collections_;
    Timestamp last_time_;
    std::int64_t commit_version_ = 0;
};

}  // namespace lc::firestore
