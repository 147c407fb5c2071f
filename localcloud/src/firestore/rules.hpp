#pragma once
// Who may read and write what. An account reads its own users/{uid} document and tree plus the
// global reference lists; it writes only the collections the workspace edits directly, and for
// some of those only certain operations or fields. Server-side callers have every right.

#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "firestore/query.hpp"
#include "firestore/status.hpp"
#include "firestore/write.hpp"

namespace lc::firestore {

// The party behind a request, after its ID token was verified.
struct Caller {
    std::optional<std::string> uid;  // absent: not signed in
    bool server = false;

    static Caller server_side() { return {std::nullopt, true}; }
    static Caller account(std::string uid) { return {std::move(uid), false}; }
    static Caller anonymous() { return {}; }
};

bool may_read_document(const Caller& caller, std::string_view document_path);
// Whether the caller may list or query the collection at this relative path.
bool may_read_collection(const Caller& caller, std::string_view collection_path);
// Whether the caller may run the query. Rules never filter results, so a collection-group query
// of an account must stay inside the account's tree: through its parent (a document of that
// tree), or from the root by a name range whose two ends both lie in it (in the SDK:
// orderBy(documentId()), startAt('users/UID'), endAt('users/UID/\uf8ff'); or the same bounds as
// documentId() filters).
bool may_run_query(const Caller& caller, const Query& query, const DatabaseId& database);
// Checks one write; `document_exists` tells whether the document exists before it.
tl::expected<void, Error> check_write(const Caller& caller, const Write& write, bool document_exists);

}  // namespace lc::firestore
