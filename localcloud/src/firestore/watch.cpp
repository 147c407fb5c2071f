/*
 * Runs one Listen stream. Requests add or remove targets, and commits reported by the engine drive
 * incremental updates. The constructor registers on_commit as an engine observer and the
 * destructor unregisters it, so the engine must still exist when the stream is destroyed. Each
 * target's `current` map records the update time of every document the client holds; diff compares
 * it with a fresh set of documents and emits delete, remove and change messages, after which one
 * NO_CHANGE snapshot carries the resume token and read time. A newly added target gets ADD, RESET,
 * its full contents, CURRENT and a snapshot, in that order.
 */
#include "firestore/watch.hpp"

#include "firestore/json_text.hpp"

#include <fmt/format.h>

#include "firestore/base64.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

// Names a single target; callers add cause, resumeToken or readTime to the inner object.
json target_change(std::string_view type, std::int32_t target_id) {
    return {{"targetChange", {{"targetChangeType", type}, {"targetIds", json::array({target_id})}}}};
}

}  // namespace

// For example, {5, 42} is encoded from "t5.000000042"; the nine-digit padding keeps the
// nanoseconds unambiguous.
std::string resume_token_for(Timestamp read_time) {
    return base64_encode(fmt::format("t{}.{:09d}", read_time.seconds, read_time.nanos));
}

WatchStream::WatchStream(Engine& engine, Caller caller, Send send)
    : engine_(engine), caller_(std::move(caller)), send_(std::move(send)) {
    // The lambda captures `this`; the class can be neither copied nor moved, so the pointer stays
    // valid until the destructor calls forget.
    observer_id_ = engine_.observe([this](const CommitEvent& event) { on_commit(event); });
}

WatchStream::~WatchStream() { engine_.forget(observer_id_); }

void WatchStream::handle(const json& request) {
    // Requests that are not objects, or that carry neither form, are ignored without a reply;
    // addTarget is checked first when both are present.
    if (!request.is_object()) return;
    if (const auto it = request.find("addTarget"); it != request.end() && it->is_object()) {
        add_target(*it);
    } else if (const auto remove = request.find("removeTarget"); remove != request.end() && remove->is_number_integer()) {
        remove_target(remove->get<std::int32_t>());
    }
}

// A refused target is reported as a REMOVE with a cause holding the numeric code and message; it
// never enters targets_.
void WatchStream::reject_target(std::int32_t target_id, const Error& error) {
    json change = target_change("REMOVE", target_id);
    change["targetChange"]["cause"] = {{"code", static_cast<int>(error.code)}, {"message", error.message}};
    send(std::move(change));
}

void WatchStream::add_target(const json& request) {
    const auto id_it = request.find("targetId");
    // Without an integer targetId there is no id to answer, so the request is dropped silently.
    if (id_it == request.end() || !id_it->is_number_integer()) return;
    Target target;
    target.id = id_it->get<std::int32_t>();
    const DatabaseId& database = engine_.database();
    if (const auto documents = request.find("documents"); documents != request.end() && documents->is_object()) {
        for (const auto& name : documents->value("documents", json::array())) {
            auto path = name.is_string() ? relative_path(name.get_ref<const std::string&>(), database)
                                         : tl::unexpected(invalid_argument("A document name must be text."));
            if (!path || !is_document_path(*path)) {
                // The first bad or unreadable name refuses the whole target, and none of its
                // documents are sent.
                reject_target(target.id, path ? invalid_argument("Not a document name.") : path.error());
                return;
            }
            if (!may_read_document(caller_, *path)) {
                reject_target(target.id, permission_denied());
                return;
            }
            target.documents.push_back(std::move(*path));
        }
    } else if (const auto query = request.find("query"); query != request.end() && query->is_object()) {
        auto parent = relative_path(query->value("parent", std::string()), database);
        if (!parent) {
            reject_target(target.id, parent.error());
            return;
        }
        auto parsed = parse_query(query->value("structuredQuery", json()), std::move(*parent), database);
        if (!parsed) {
            reject_target(target.id, parsed.error());
            return;
        }
        // Permission is checked on the parsed query, so the check sees the resolved parent and
        // filters.
        if (!may_run_query(caller_, *parsed, database)) {
            reject_target(target.id, permission_denied());
            return;
        }
        target.query = std::move(*parsed);
    } else {
        reject_target(target.id, invalid_argument("A target needs documents or a query."));
        return;
    }
    send(target_change("ADD", target.id));
    // A full resend after a reset: whatever the client held for this target is replaced.
    send(target_change("RESET", target.id));
    // The read time is taken before evaluation; the stream runs on one thread, so no commit can
    // come between them, and the token names exactly the state sent.
    const Timestamp read_time = engine_.read_time();
    // insert_or_assign replaces a target with the same id, dropping its `current` map, so the diff
    // below sends every matching document as a change, which is why RESET precedes it.
    auto [it, inserted] = targets_.insert_or_assign(target.id, std::move(target));
    // A null touched list lets every held path missing from the result be removed.
    diff(it->second, evaluate(it->second), read_time, nullptr);
    json current = target_change("CURRENT", it->second.id);
    current["targetChange"]["resumeToken"] = resume_token_for(read_time);
    current["targetChange"]["readTime"] = format_timestamp(read_time);
    send(std::move(current));
    send_snapshot(read_time);
}

void WatchStream::remove_target(std::int32_t target_id) {
    // Removing an unknown id still gets a REMOVE reply.
    targets_.erase(target_id);
    send(target_change("REMOVE", target_id));
}

// Document targets include only paths that exist, so a missing document is simply absent from the
// result.
std::map<std::string, const Document*> WatchStream::evaluate(const Target& target) const {
    std::map<std::string, const Document*> now;
    if (target.query) {
        for (const Document* document : engine_.run_for_answer(*target.query))
            now.emplace(document->path, document);
    } else {
        for (const auto& path : target.documents) {
            if (const Document* document = engine_.find(path)) now.emplace(path, document);
        }
    }
    return now;
}

void WatchStream::diff(Target& target, const std::map<std::string, const Document*>& now, Timestamp read_time,
                       const std::vector<std::string>* touched) {
    const DatabaseId& database = engine_.database();
    // Removals first, so a document never counts twice toward a limited query.
    std::vector<std::string> gone;
    for (const auto& [path, update_time] : target.current) {
        if (now.count(path) != 0) continue;
        // With a touched list, `now` holds only the documents this batch changed, so an untouched
        // held document would otherwise look removed.
        if (touched != nullptr && std::find(touched->begin(), touched->end(), path) == touched->end()) continue;
        gone.push_back(path);
    }
    for (const auto& path : gone) {
        target.current.erase(path);
        const std::string name = full_name(database, path);
        // A deleted document gets documentDelete with the read time; one that still exists but no
        // longer matches the target gets documentRemove.
        if (engine_.find(path) == nullptr) {
            send({{"documentDelete",
                    {{"document", name},
                     {"removedTargetIds", json::array({target.id})},
                     {"readTime", format_timestamp(read_time)}}}});
        } else {
            send({{"documentRemove", {{"document", name}, {"removedTargetIds", json::array({target.id})}}}});
        }
    }
    for (const auto& [path, document] : now) {
        const auto held = target.current.find(path);
        // An equal update time means the client already holds this version.
        if (held != target.current.end() && held->second == document->update_time) continue;
        target.current[path] = document->update_time;
        // Written from the document's stored text: a large target is then no copy of its
        // decoded documents.
        std::string change = R"({"documentChange":{"document":)";
        append_document_json(change, *document, database);
        change += R"(,"targetIds":[)" + std::to_string(target.id) + "]}}";
        // ascii_escaped keeps the message ASCII, as Send promises.
        send_(ascii_escaped(change));
    }
}

void WatchStream::on_commit(const CommitEvent& event) {
    bool changed = false;
    for (auto& [id, target] : targets_) {
        std::vector<std::string> touched;
        for (const auto& change : event.changes) {
            // Query targets react to any change in a collection the query covers; documents
            // targets react only to their exact paths.
            const bool relevant =
                target.query ? target.query->covers(collection_of(change.path))
                             : std::find(target.documents.begin(), target.documents.end(), change.path) !=
                                   target.documents.end();
            if (relevant) touched.push_back(change.path);
        }
        // Targets the batch did not touch produce nothing, and a batch touching no target sends no
        // snapshot.
        if (touched.empty()) continue;
        changed = true;
        if (target.query && target.query->is_windowed()) {
            // A limit or offset can pull in or push out documents the batch did not touch.
            diff(target, evaluate(target), event.commit_time, nullptr);
            continue;
        }
        std::map<std::string, const Document*> now;
        for (const auto& path : touched) {
            const Document* document = engine_.find(path);
            // A deleted document stays out of `now` and so, being touched, is removed by diff.
            if (document == nullptr) continue;
            if (target.query && !query_matches(*target.query, *document, engine_.database())) continue;
            now.emplace(path, document);
        }
        diff(target, now, event.commit_time, &touched);
    }
    if (changed) send_snapshot(event.commit_time);
}

void WatchStream::send(const json& message) {
    // ensure_ascii escapes every non-ASCII character, and invalid UTF-8 is replaced rather than
    // raising an exception.
    send_(message.dump(-1, ' ', true, json::error_handler_t::replace));
}

// Without targetIds this marker applies to every target, so the client applies all changes before
// it at once.
void WatchStream::send_snapshot(Timestamp read_time) {
    send({{"targetChange",
            {{"targetChangeType", "NO_CHANGE"},
             {"resumeToken", resume_token_for(read_time)},
             {"readTime", format_timestamp(read_time)}}}});
}

}  // namespace lc::firestore
