/*
 * Provides the helpers the company-resource handlers share. commit rejects oversized batches and
 * turns engine error codes into HTTP statuses, and two functions validate document ids.
 * plain_of_value and plain_of_fields call each other to turn Firestore REST typed values,
 * including nested maps and arrays, into plain JSON. The remaining two drop members before storing
 * and build a company's collection path.
 */
#include "api/resources/tenant_documents.hpp"

#include <fmt/format.h>

#include "services.hpp"
#include "try.hpp"

namespace lc::api::resources {

tl::expected<void, ApiError> commit(firestore::Engine& engine, std::vector<firestore::Write> writes,
                                    std::string_view what) {
    // The cap is checked before the engine sees the writes, so an oversized batch answers 400
    // naming its document count rather than failing inside the engine.
    if (writes.size() > firestore::max_writes_per_commit) {
        return tl::unexpected(bad_request(
            fmt::format("Unable to {}: it changes {} documents at once; at most {} fit in one save",
                        what, writes.size(), firestore::max_writes_per_commit)));
    }
    auto committed = engine.commit(std::move(writes), firestore::Caller::server_side());
    if (committed) return {};
    const auto& error = committed.error();
    // Engine codes map as follows: InvalidArgument to 400, NotFound to 404, FailedPrecondition and
    // AlreadyExists to 409, and everything else stays 500. The message is prefixed with `what`.
    int status = 500;
    if (error.code == firestore::Code::InvalidArgument) status = 400;
    if (error.code == firestore::Code::NotFound) status = 404;
    if (error.code == firestore::Code::FailedPrecondition ||
        error.code == firestore::Code::AlreadyExists) {
        status = 409;
    }
    return tl::unexpected(ApiError{status, fmt::format("Unable to {}: {}", what, error.message)});
}

bool is_document_id(std::string_view id) {
    // Rejects empty ids, ids longer than 1500 characters, and the two relative names. The "/"
    // check keeps an id to a single path segment.
    if (id.empty() || id.size() > 1500 || id == "." || id == "..") return false;
    if (id.find('/') != std::string_view::npos) return false;
    // A name both starting and ending with "__" is refused. It needs at least 4 characters, so
    // "__a__" and "____" fail while "___" and "__a" pass.
    return !(id.size() >= 4 && id.substr(0, 2) == "__" && id.substr(id.size() - 2) == "__");
}

tl::expected<std::string, ApiError> document_id_member(const nlohmann::json& object,
                                                       std::string_view member) {
    auto id = TRY(required_string(object, member));
    if (!is_document_id(id)) {
        return tl::unexpected(
            bad_request(fmt::format("\"{}\" is not a document id: \"{}\"", member, id)));
    }
    return id;
}

nlohmann::json plain_of_value(const nlohmann::json& value) {
    // A typed value is an object whose single member's key names its kind. Only the first member
    // is read, and a non-object or empty value becomes null.
    if (!value.is_object() || value.empty()) return nullptr;
    const auto first = value.begin();
    const std::string& kind = first.key();
    const nlohmann::json& inner = first.value();
    if (kind == "integerValue") {
        // REST integers usually arrive as decimal text and are parsed to numbers, so
        // {"integerValue":"42"} becomes 42. A numeric inner value passes through unchanged.
        return inner.is_string() ? nlohmann::json(std::stoll(inner.get<std::string>())) : inner;
    }
    if (kind == "arrayValue") {
        nlohmann::json list = nlohmann::json::array();
        // An arrayValue without "values" stands for an empty list and yields [].
        for (const auto& item : inner.value("values", nlohmann::json::array()))
            list.push_back(plain_of_value(item));
        return list;
    }
    if (kind == "mapValue") return plain_of_fields(inner.value("fields", nlohmann::json::object()));
    // A missing coordinate defaults to 0.0.
    if (kind == "geoPointValue") {
        return {{"latitude", inner.value("latitude", 0.0)},
                {"longitude", inner.value("longitude", 0.0)}};
    }
    if (kind == "nullValue") return nullptr;
    // stringValue, booleanValue, doubleValue, timestampValue, referenceValue, bytesValue
    return inner;
}

nlohmann::json plain_of_fields(const firestore::Fields& fields) {
    nlohmann::json plain = nlohmann::json::object();
    // Fields that are not an object give an empty object, so callers can always look up members.
    if (!fields.is_object()) return plain;
    for (const auto& [name, value] : fields.items()) plain[name] = plain_of_value(value);
    return plain;
}

nlohmann::json without_members(nlohmann::json object,
                               const std::vector<std::string_view>& members) {
    // Always returns an object: a non-object input becomes {}, and erasing a member the object
    // lacks changes nothing.
    if (!object.is_object()) return nlohmann::json::object();
    for (std::string_view member : members) object.erase(std::string(member));
    return object;
}

std::string tenant_collection(std::string_view uid, std::string_view collection) {
    // For example, uid "abc" and "linked-users" give "users/abc/linked-users".
    return fmt::format("users/{}/{}", uid, collection);
}

}  // namespace lc::api::resources
