#pragma once
// Every document lives in SQLite (table firestore_documents in <data>/cloud.db) and is read
// from it when needed; a bounded cache keeps recently used documents decoded. Each top-level
// field value (and each array element) has an entry in firestore_index (see index_key.hpp),
// written in the same transaction as the document, with a key that sorts in Firestore's value
// order, so a query reads only the index entries and documents it needs instead of its whole
// collection.
//
// A batch of changes reaches the cache only after its SQLite transaction committed, so readers
// never see an unacknowledged write. Threading: io_context thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <unordered_map>
#include <vector>

#include "firestore/document.hpp"
#include "firestore/query.hpp"
#include "firestore/status.hpp"
#include "store/sqlite.hpp"

namespace lc::firestore {

using DocumentRef = std::shared_ptr<const Document>;

struct DocumentChange {
    std::string path;
    std::optional<Document> before;
    std::optional<Document> after;  // nullopt: deleted
};

struct StoreOptions {
    // How many decoded documents stay in memory, and about how many bytes they may take: a
    // decoded reservation takes some 100 KB, so the byte bound is the one a large company meets.
    std::size_t cached_documents = 4000;
    std::size_t cached_bytes = 64u << 20;
};

// A table derived from the documents of some collections (a list's sort keys, its search
// text), written inside every commit's transaction so it never disagrees with them. When a
// commit happened without it (a tool that does not register it) or its version changed, it is
// rebuilt from the documents when registered.
class Projection {
  public:
    virtual ~Projection() = default;
    virtual std::string name() const = 0;
    // Raise it whenever what write() stores changes.
    virtual std::int64_t version() const = 0;
    virtual bool covers(std::string_view collection_path) const = 0;
    // Creates its tables when missing; empties them when `rebuild`.
    virtual store::Result<void> prepare(store::Database& database, bool rebuild) = 0;
    // Replaces what it holds for the document (nullptr: the document is gone).
    virtual store::Result<void> write(store::Database& database, const std::string& path,
                                      const Document* document) = 0;
};

// The on-disk format this version writes. 1: documents only; 2: documents with an entry for
// every field and nested field; 3: entries for top-level fields only (see index_key.hpp).
// Opening an older format rebuilds the index in one transaction.
inline constexpr std::int64_t store_format = 3;

class DocumentStore {
  public:
    // Refuses a database written by a newer version, without changing it.
    static tl::expected<void, Error> check_format(store::Database& database);
    // Creates the tables when missing and brings an older format up to date in one transaction.
    static tl::expected<DocumentStore, Error> open(store::Database& database,
                                                   StoreOptions options = {});

    DocumentRef find(std::string_view path) const;
    // The document's fields as the JSON text stored for them, without decoding them (nullptr
    // when absent): for answers that only pass the fields on. A document read this way is not
    // cached; a cached one answers from memory.
    std::shared_ptr<const std::string> fields_text(std::string_view path) const;
    // Every document of a collection, in id order.
    std::vector<DocumentRef> list(std::string_view collection_path) const;
    // How much of each result a query decodes. `ForAnswer` is for answers that pass documents on
    // whole as JSON text (runQuery, listen streams): a document not in the cache is decoded only
    // in the fields the query reads, which suffice to check and order it; its `fields` hold those
    // alone and `fields_text` the whole stored text. Such documents never enter the cache.
    enum class Reading { Whole, ForAnswer };
    // The query's results in query order, offset and limit applied. A collection-group query
    // reads each collection it covers as a plain query.
    std::vector<DocumentRef> run(const Query& query, const DatabaseId& database,
                                 Reading reading = Reading::Whole) const;

    // Persists the changes, their index entries and the new commit time in one transaction,
    // then updates the cache. Each change's `before` must be the stored document.
    tl::expected<void, Error> apply(const std::vector<DocumentChange>& changes,
                                    Timestamp commit_time);

    // The latest time handed out as a commit or read time (survives restarts).
    Timestamp last_time() const { return last_time_; }
    std::int64_t commit_version() const { return commit_version_; }
    std::size_t document_count() const;
    store::Database& database() const { return *database_; }

    // Keeps `projection` in step with every later commit, rebuilding it first when needed.
    tl::expected<void, Error> add_projection(std::shared_ptr<Projection> projection);

    // Every disagreement between the index and the documents, as readable lines (none when
    // they agree). Reads everything: for tests and maintenance, never at start.
    tl::expected<std::vector<std::string>, Error> check_indexes() const;

  private:
    explicit DocumentStore(store::Database& database, StoreOptions options)
        : database_(&database), options_(options) {}
    tl::expected<void, Error> migrate(std::int64_t from_format);
    std::vector<DocumentRef> run_group(const Query& query, const DatabaseId& database,
                                       Reading reading) const;
    // The document as `Reading::ForAnswer` reads it (nullptr when absent).
    DocumentRef find_for_answer(const std::string& path, const Query& query) const;
    tl::expected<void, Error> load_state();
    enum class Statements { Fixed, Planned };
    tl::expected<store::Statement*, Error> statement(const std::string& sql,
                                                     Statements kind = Statements::Fixed) const;
    // The cached document at `path`, now the most recently used; nullptr when not cached.
    DocumentRef cached(std::string_view path) const;
    void remember(DocumentRef document) const;
    void forget(const std::string& path) const;

    struct Cached {
        std::string path;
        DocumentRef document;
        std::size_t bytes = 0;
    };

    store::Database* database_;
    StoreOptions options_;
    Timestamp last_time_;
    std::int64_t commit_version_ = 0;
    // Least recently used last.
    mutable std::list<Cached> cache_;
    mutable std::unordered_map<std::string_view, std::list<Cached>::iterator> cache_index_;
    mutable std::size_t cache_bytes_ = 0;
    std::vector<std::shared_ptr<Projection>> projections_;
    mutable std::unordered_map<std::string, std::unique_ptr<store::Statement>> fixed_statements_;
    mutable std::unordered_map<std::string, std::unique_ptr<store::Statement>> planned_statements_;
};

}  // namespace lc::firestore
