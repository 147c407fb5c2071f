/*
 * Runs the document engine: it commits batches of writes against the DocumentStore, serves reads,
 * and tells registered observers about each stored commit. Commit and read times all come from
 * next_time, which starts from the store's last time. A commit folds its writes into one
 * DocumentChange per path, checking rights and preconditions against the state that earlier writes
 * of the same batch left. It then calls store_.apply once, so an error before that point leaves
 * both the store and the observers untouched. Pointers returned by find and run stay valid only
 * while held_ keeps their documents alive.
 */
#include "firestore/documents.hpp"

#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "firestore/rules.hpp"
#include "try.hpp"

namespace lc::firestore {
namespace {

// Reads the system clock to the microsecond, so nanos is always a multiple of 1000; 1.5 s after
// the epoch gives {1, 500000000}.
Timestamp wall_clock() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
    return {micros / 1'000'000, static_cast<std::int32_t>(micros % 1'000'000 * 1000)};
}

// Truncates to whole microseconds, then adds one and carries: {5, 999999500} becomes nanos
// 1000000000, which wraps to {6, 0}.
Timestamp one_micro_after(Timestamp time) {
    time.nanos = (time.nanos / 1000 + 1) * 1000;
    if (time.nanos >= 1'000'000'000) {
        time.nanos -= 1'000'000'000;
        ++time.seconds;
    }
    return time;
}

}  // namespace

tl::expected<std::unique_ptr<Engine>, Error> Engine::open(store::Database& database, std::string project_id,
                                                          StoreOptions options) {
    auto store = TRY(DocumentStore::open(database, options));
    return std::unique_ptr<Engine>(new Engine(std::move(store), std::move(project_id)));
}

// last_time_ reads store_ after it has been moved in, which works only while store_ is declared
// before last_time_, since members initialize in declaration order.
Engine::Engine(DocumentStore store, std::string project_id)
    : store_(std::move(store)), database_{std::move(project_id)}, last_time_(store_.last_time()) {}

Timestamp Engine::next_time() {
    // Commit and read times only move forward, even when the wall clock steps back, so that
    // clients never see a snapshot older than one they already hold.
    last_time_ = std::max(wall_clock(), one_micro_after(last_time_));
    return last_time_;
}

// Reads draw from the same rising counter as commits, so a read time is later than every commit
// time already issued, including those stored before a reopen.
Timestamp Engine::read_time() { return next_time(); }

// Keeps the DocumentRef alive in held_ so that the raw pointer stays valid; a null ref returns
// null and is not held. With a scheduler set, the first hold after a release queues one callback
// that clears all of held_, and every pointer handed out before that callback runs becomes invalid
// afterwards. release_pending_ keeps a second callback from being queued in the meantime.
const Document* Engine::hold(DocumentRef document) const {
    if (document == nullptr) return nullptr;
    const Document* raw = document.get();
    held_.push_back(std::move(document));
    if (schedule_release_ && !release_pending_) {
        release_pending_ = true;
        schedule_release_([this] {
            held_.clear();
            release_pending_ = false;
        });
    }
    return raw;
}

const Document* Engine::find(std::string_view path) const { return hold(store_.find(path)); }

// Unlike find and run, get and list return copies, so they add nothing to held_ and their results
// outlive any release.
std::optional<Document> Engine::get(std::string_view path) const {
    const DocumentRef document = store_.find(path);
    return document == nullptr ? std::nullopt : std::optional<Document>(*document);
}

std::vector<Document> Engine::list(std::string_view collection_path) const {
    std::vector<Document> out;
    for (const auto& document : store_.list(collection_path)) out.push_back(*document);
    return out;
}

std::vector<const Document*> Engine::run(const Query& query) const {
    std::vector<const Document*> out;
    for (auto& document : store_.run(query, database_)) out.push_back(hold(std::move(document)));
    return out;
}

std::vector<const Document*> Engine::run_for_answer(const Query& query) const {
    std::vector<const Document*> out;
    for (auto& document : store_.run(query, database_, DocumentStore::Reading::ForAnswer))
        out.push_back(hold(std::move(document)));
    return out;
}

tl::expected<CommitResult, Error> Engine::commit(std::vector<Write> writes, const Caller& caller) {
    if (writes.size() > max_writes_per_commit) {
        return tl::unexpected(invalid_argument("A commit holds at most 500 writes."));
    }
    // Without a scheduler (the seed, tools, tests) what find and run handed out stays alive
    // across commits, as callers of those expect, up to a bound.
    if (!schedule_release_ && held_.size() > 20000) held_.clear();
    const Timestamp commit_time = next_time();
    // The state of every touched document as the earlier writes of this batch left it.
    std::unordered_map<std::string, std::size_t> change_index;
    std::vector<DocumentChange> changes;
    CommitResult result{commit_time, {}};
    std::unordered_set<std::string> deleted_in_commit;
    for (auto& write : writes) {
        if (!is_document_path(write.path)) {
            return tl::unexpected(invalid_argument("\"" + write.path + "\" is not a document path."));
        }
        // A verification checks its precondition against this batch's state for the path, or else
        // the stored copy. It adds no DocumentChange, and its write result carries no update time.
        if (write.kind == Write::Kind::Verify) {
            if (!caller.server && !may_read_document(caller, write.path)) {
                return tl::unexpected(permission_denied());
            }
            const auto known = change_index.find(write.path);
            DocumentRef stored;
            const Document* current = nullptr;
            if (known != change_index.end()) {
                const auto& after = changes[known->second].after;
                current = after ? &*after : nullptr;
            } else {
                stored = store_.find(write.path);
                current = stored ? &*stored : nullptr;
            }
            // apply_write is used here only for its precondition check; the outcome is dropped.
            auto checked = TRY(apply_write(write, current, commit_time, database_));
            result.write_results.push_back({std::nullopt, {}});
            continue;
        }
        if (caller.server) {  // clients' writes were checked while parsing
            auto fields = TRY(normalize_fields(write.fields));
            write.fields = std::move(fields);
        }
        // The first write to a path records the stored document as both before and after; later
        // writes to that path in the batch build on this entry's after.
        auto [it, inserted] = change_index.try_emplace(write.path, changes.size());
        if (inserted) {
            const DocumentRef stored = store_.find(write.path);
            changes.push_back({write.path, stored ? std::optional<Document>(*stored) : std::nullopt,
                               stored ? std::optional<Document>(*stored) : std::nullopt});
        }
        DocumentChange& change = changes[it->second];
        const Document* current = change.after ? &*change.after : nullptr;
        // Rights are checked against whether the document exists at this point in the batch, not
        // whether it exists in the store.
        TRY(check_write(caller, write, current != nullptr));
        // An update that requires existence, on a path that an earlier delete in this batch
        // removed, is refused as InvalidArgument here rather than left to apply_write.
        if (current == nullptr && write.kind == Write::Kind::Update && write.precondition.exists.value_or(false) &&
            deleted_in_commit.contains(write.path)) {
            return tl::unexpected(invalid_argument(
                fmt::format("The document {} is deleted earlier in this commit and cannot be updated by it.",
                            full_name(database_, write.path))));
        }
        auto outcome = TRY(apply_write(write, current, commit_time, database_));
        if (write.kind == Write::Kind::Delete) deleted_in_commit.insert(write.path);
        // A delete leaves after empty, so its result gets no update time; every other applied
        // write gets commit_time.
        change.after = std::move(outcome.document);
        result.write_results.push_back(
            {change.after ? std::optional<Timestamp>(commit_time) : std::nullopt,
             std::move(outcome.transform_results)});
    }
    if (changes.empty()) return result;  // only verifications: nothing to store or tell
    TRY(store_.apply(changes, commit_time));
    const CommitEvent event{commit_time, std::move(changes)};
    // Observers may add or remove observers while being told; iterate over a snapshot of ids.
    std::vector<std::uint64_t> ids;
    ids.reserve(observers_.size());
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (const auto id : ids) {
        if (const auto it = observers_.find(id); it != observers_.end()) {
            // The observer is copied before the call, so a forget of this id from inside the call
            // cannot destroy the function while it runs. Observers added during the loop are not
            // told of this event.
            auto observer = it->second;
            observer(event);
        }
    }
    return result;
}

// Ids come from a counter that only rises, so this engine never reuses one; forget with an unknown
// id erases nothing.
std::uint64_t Engine::observe(Observer observer) {
    const auto id = next_observer_id_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void Engine::forget(std::uint64_t observer_id) { observers_.erase(observer_id); }

}  // namespace lc::firestore
