#pragma once
// The Firestore engine as server-side code sees it (the company API, the seed, the channels):
// read, query and commit documents. A commit made here reaches open listeners exactly as a
// client's commit does. Server-side writers pass Caller::server_side() and bypass the access
// rules; values are Firestore REST JSON values (plain_to_fields converts plain JSON).
//
//   auto& engine = services.engine();
//   engine.commit({lc::firestore::set_write("statuses/s1", lc::firestore::plain_to_fields(
//                      {{"name", "Quoted"}, {"type", "reservation"}}))},
//                 lc::firestore::Caller::server_side());
//
// Threading: io_context thread only (or a single thread when no server runs, as in the seed).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "firestore/document.hpp"
#include "firestore/document_store.hpp"
#include "firestore/path.hpp"
#include "firestore/query.hpp"
#include "firestore/rules.hpp"
#include "firestore/status.hpp"
#include "firestore/value.hpp"
#include "firestore/write.hpp"
#include "store/sqlite.hpp"

namespace lc::firestore {

struct WriteResult {
    std::optional<Timestamp> update_time;  // absent for deletes
    std::vector<Value> transform_results;
};

struct CommitResult {
    Timestamp commit_time;
    std::vector<WriteResult> write_results;
};

// What one committed batch changed; observers see every batch exactly once, in order.
struct CommitEvent {
    Timestamp commit_time;
    std::vector<DocumentChange> changes;
};

class Engine {
  public:
    static tl::expected<std::unique_ptr<Engine>, Error> open(store::Database& database,
                                                             std::string project_id,
                                                             StoreOptions options = {});

    const DatabaseId& database() const { return database_; }

    // nullptr when absent. The document stays valid until the running handler returns (see
    // release_after), or without a scheduler until the next commit.
    const Document* find(std::string_view path) const;
    std::optional<Document> get(std::string_view path) const;
    // Every document of a collection ("users/u1/reports"), in id order.
    std::vector<Document> list(std::string_view collection_path) const;
    // Pointers stay valid as find's do.
    std::vector<const Document*> run(const Query& query) const;
    // The same for answers that pass the documents on as JSON text: documents not in the cache
    // hold only the fields the query reads (see DocumentStore::Reading::ForAnswer).
    std::vector<const Document*> run_for_answer(const Query& query) const;
    // The same, holding the documents for as long as the caller keeps them.
    DocumentRef lookup(std::string_view path) const { return store_.find(path); }
    std::vector<DocumentRef> query(const Query& query) const {
        return store_.run(query, database_);
    }
    // See DocumentStore::fields_text.
    std::shared_ptr<const std::string> fields_text(std::string_view path) const {
        return store_.fields_text(path);
    }

    // Documents come from a bounded cache; find and run keep what they hand out alive until a
    // task `schedule` runs, which the server posts behind the current handler.
    using Scheduler = std::function<void(std::function<void()> task)>;
    void release_after(Scheduler schedule) { schedule_release_ = std::move(schedule); }

    // Applies the writes atomically (all or none) after checking each against the caller's
    // rights and preconditions; answers once the batch is durable.
    tl::expected<CommitResult, Error> commit(std::vector<Write> writes, const Caller& caller);

    // A read time after every committed write and before every later one.
    Timestamp read_time();

    using Observer = std::function<void(const CommitEvent&)>;
    std::uint64_t observe(Observer observer);
    void forget(std::uint64_t observer_id);

    std::size_t document_count() const { return store_.document_count(); }
    // See DocumentStore::add_projection.
    tl::expected<void, Error> add_projection(std::shared_ptr<Projection> projection) {
        return store_.add_projection(std::move(projection));
    }

  private:
    Engine(DocumentStore store, std::string project_id);
    Timestamp next_time();
    const Document* hold(DocumentRef document) const;

    DocumentStore store_;
    DatabaseId database_;
    Timestamp last_time_;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t next_observer_id_ = 1;
    Scheduler schedule_release_;
    mutable std::vector<DocumentRef> held_;
    mutable bool release_pending_ = false;
};

}  // namespace lc::firestore
