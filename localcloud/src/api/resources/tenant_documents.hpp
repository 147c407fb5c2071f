#pragma once
// What the company-resources endpoints share: the signed-in company's document tree, reached
// through the Firestore engine with server rights so that open listeners see every change.
// Threading: io_context thread only, like every handler.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "auth/random_text.hpp"
#include "api/framework.hpp"
#include "firestore/documents.hpp"

namespace lc::api::resources {

// Commits the writes atomically; `what` names the operation in the error ("Unable to save the
// client: ..."). Firestore's refusals (a nested list, a document too large) answer 400.
tl::expected<void, ApiError> commit(firestore::Engine& engine, std::vector<firestore::Write> writes,
                                    std::string_view what);

// A document id sent by the workspace: non-empty text that names one document (no "/", not
// "." or "..", no reserved __name__ form).
tl::expected<std::string, ApiError> document_id_member(const nlohmann::json& object,
                                                       std::string_view member);
bool is_document_id(std::string_view id);

// Stored REST values as plain JSON (timestamps as their RFC 3339 text, references as paths).
nlohmann::json plain_of_value(const nlohmann::json& value);
nlohmann::json plain_of_fields(const firestore::Fields& fields);

// Plain JSON ready to store: the object's members except the named ones.
nlohmann::json without_members(nlohmann::json object, const std::vector<std::string_view>& members);

// "users/{uid}/{collection}"
std::string tenant_collection(std::string_view uid, std::string_view collection);

}  // namespace lc::api::resources
