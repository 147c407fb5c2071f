#pragma once
// Firestore's REST surface under /v1/projects/{p}/databases/(default)/documents:
// :batchGet, :runQuery, :commit, :runAggregationQuery (count) on the root or a parent document,
// and GET / PATCH / DELETE of one document. Errors answer {"error":{code,message,status}}.

#include "auth/tokens.hpp"
#include "firestore/documents.hpp"
#include "http/message.hpp"

namespace lc::firestore {

// Answers one REST request synchronously. Threading: io_context thread only.
http::Response handle_rest(Engine& engine, const auth::TokenVerifier& tokens, const http::Request& request);

}  // namespace lc::firestore
