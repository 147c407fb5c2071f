/*
 * Answers the Firestore REST calls on one engine. handle_rest strips "/v1/", splits an optional
 * ":method" off the last path segment and resolves the rest to a database-relative path. It then
 * authenticates the caller from the Authorization header, parses the body, and dispatches.
 * Requests with no method read, patch or delete one document; the named calls run queries, counts,
 * batch reads and commits. Reads are checked against the access rules before any document is
 * fetched, writes go through engine.commit with the caller, and every failure is sent back as an
 * {"error": ...} JSON response.
 */
#include "firestore/rest.hpp"

#include <fmt/format.h>

#include "firestore/channel.hpp"
#include "http/parse.hpp"
#include "try.hpp"

namespace lc::firestore {
namespace {

using nlohmann::json;

// The HTTP status comes from the error's code, and the body wraps status_json so every failure has
// the same shape.
http::Response error_response(const Error& error) {
    return http::Response::json(http_status(error.code), json{{"error", status_json(error)}});
}

// An empty body counts as {} so GET and DELETE, which send none, get through. Anything that
// parse_json_body reports as discarded, and any JSON that is not an object, is refused as
// InvalidArgument.
tl::expected<json, Error> parse_body(const http::Request& request) {
    if (request.body.empty()) return json::object();
    auto body = http::parse_json_body(request.body);
    if (body.is_discarded() || !body.is_object()) {
        return tl::unexpected(invalid_argument("The request body must be a JSON object."));
    }
    return body;
}

// Runs the structured query of a runQuery / aggregation body for `parent`.
tl::expected<std::vector<const Document*>, Error> run_structured(Engine& engine, const Caller& caller,
                                                               const std::string& parent, const json& query) {
    // The query is parsed and checked against the caller before the engine reads any document, so
    // a refused query touches no data.
    auto parsed = TRY(parse_query(query, parent, engine.database()));
    if (!may_run_query(caller, parsed, engine.database())) return tl::unexpected(permission_denied());
    // Both callers pass the documents on as text or count them.
    return engine.run_for_answer(parsed);
}

// Answers with an array holding one {"document":..., "readTime":T} per match, all sharing one read
// time. With no match it answers [{"readTime":T}], so the array is never empty.
http::Response run_query(Engine& engine, const Caller& caller, const std::string& parent, const json& body) {
    auto documents =
        run_structured(engine, caller, parent, http::json_member(body, "structuredQuery"));
    if (!documents) return error_response(documents.error());
    // Written as text: a large result would otherwise be copied into a JSON tree first.
    const std::string read_time = format_timestamp(engine.read_time());
    std::string out = "[";
    for (const Document* document : *documents) {
        // A size above 1 means something follows the opening "[", so a comma is needed before the
        // next element.
        if (out.size() > 1) out += ',';
        out += R"({"document":)";
        append_document_json(out, *document, engine.database());
        out += R"(,"readTime":")" + read_time + "\"}";
    }
    if (documents->empty()) out += R"({"readTime":")" + read_time + "\"}";
    out += ']';
    return http::Response::text(200, std::move(out), "application/json; charset=utf-8");
}

// Only count aggregations are handled. Each one counts the documents the query matched, optionally
// capped by upTo. For example, with 7 matches, upTo 5 gives 5 and upTo "3" gives 3, while a
// negative or non-numeric upTo leaves 7. Results are keyed by alias, defaulting to "count", so a
// later item with the same alias replaces an earlier one.
http::Response run_aggregation(Engine& engine, const Caller& caller, const std::string& parent, const json& body) {
    const json& aggregation = http::json_member(body, "structuredAggregationQuery");
    if (!aggregation.is_object()) return error_response(invalid_argument("structuredAggregationQuery must be an object."));
    auto documents =
        run_structured(engine, caller, parent, http::json_member(aggregation, "structuredQuery"));
    if (!documents) return error_response(documents.error());
    json fields = json::object();
    const json& aggregations = http::json_member(aggregation, "aggregations");
    if (!aggregations.is_null() && !aggregations.is_array())
        return error_response(invalid_argument("aggregations must be a list."));
    // A missing aggregations member is iterated as an empty list, which answers with an empty
    // aggregateFields object.
    for (const auto& item : aggregations.is_array() ? aggregations : json::array()) {
        if (!item.is_object() || !item.contains("count")) {
            return error_response(Error{Code::Unimplemented, "Only count aggregations are supported."});
        }
        std::int64_t count = static_cast<std::int64_t>(documents->size());
        const json& count_spec = item["count"];
        if (count_spec.is_object() && count_spec.contains("upTo")) {
            const json& up_to = count_spec["upTo"];
            std::int64_t limit = -1;
            if (up_to.is_number_integer()) limit = up_to.get<std::int64_t>();
            if (up_to.is_string()) limit = std::atoll(up_to.get<std::string>().c_str());
            if (limit >= 0) count = std::min(count, limit);
        }
        fields[item.value("alias", std::string("count"))] = integer_value(count);
    }
    return http::Response::json(
        200, json::array({{{"result", {{"aggregateFields", fields}}}, {"readTime", format_timestamp(engine.read_time())}}}));
}

// Every name is checked and permission-tested before any document is read, so one bad name fails
// the whole call. Answers follow the request order, with one entry per name, duplicates included.
// A document that does not exist yields "missing" with its full name rather than an error.
http::Response batch_get(Engine& engine, const Caller& caller, const json& body) {
    const json& names = http::json_member(body, "documents");
    if (!names.is_null() && !names.is_array())
        return error_response(invalid_argument("documents must be a list."));
    std::vector<std::string> paths;
    for (const auto& name : names) {  // null iterates as empty
        if (!name.is_string()) return error_response(invalid_argument("A document name must be text."));
        auto path = relative_path(name.get_ref<const std::string&>(), engine.database());
        if (!path) return error_response(path.error());
        if (!is_document_path(*path)) return error_response(invalid_argument("Not a document name: " + name.get<std::string>()));
        if (!may_read_document(caller, *path)) return error_response(permission_denied());
        paths.push_back(std::move(*path));
    }
    const std::string read_time = format_timestamp(engine.read_time());
    json out = json::array();
    for (const auto& path : paths) {
        if (const Document* document = engine.find(path)) {
            out.push_back({{"found", document_json(*document, engine.database())}, {"readTime", read_time}});
        } else {
            out.push_back({{"missing", full_name(engine.database(), path)}, {"readTime", read_time}});
        }
    }
    return http::Response::json(200, out);
}

// Keeps one entry per write, in order. A write with no update time and no transform results
// becomes {}, which keeps positions aligned with the request.
json commit_response(const CommitResult& result) {
    json write_results = json::array();
    for (const auto& write : result.write_results) {
        json entry = json::object();
        if (write.update_time) entry["updateTime"] = format_timestamp(*write.update_time);
        if (!write.transform_results.empty()) entry["transformResults"] = write.transform_results;
        write_results.push_back(std::move(entry));
    }
    return {{"writeResults", std::move(write_results)}, {"commitTime", format_timestamp(result.commit_time)}};
}

http::Response commit(Engine& engine, const Caller& caller, std::vector<Write> writes) {
    auto result = engine.commit(std::move(writes), caller);
    if (!result) return error_response(result.error());
    return http::Response::json(200, commit_response(*result));
}

// A GET reads one document after the read check and answers NotFound if it is absent. A PATCH is
// rebuilt into the same wire form a commit write uses, so parse_write applies the mask and the
// precondition. A DELETE is built directly. Either way the single write is committed with the
// caller.
http::Response single_document(Engine& engine, const Caller& caller, const http::Request& request,
                               const std::string& path, json body) {
    if (!is_document_path(path)) return error_response(invalid_argument("Not a document path: " + path));
    if (request.method == "GET") {
        if (!may_read_document(caller, path)) return error_response(permission_denied());
        const Document* document = engine.find(path);
        if (document == nullptr) {
            return error_response(Error{Code::NotFound, fmt::format("Document \"{}\" not found.",
                                                                     full_name(engine.database(), path))});
        }
        return http::Response::json(200, document_json(*document, engine.database()));
    }
    Write write;
    write.path = path;
    if (request.method == "DELETE") {
        write.kind = Write::Kind::Delete;
    } else if (request.method == "PATCH") {
        json update = std::move(body);
        update["name"] = full_name(engine.database(), path);
        json wire = {{"update", update}};
        std::vector<std::string> mask;
        // The mask is passed as repeated updateMask.fieldPaths query parameters; each occurrence
        // adds one field path.
        for (auto [it, end] = request.query.equal_range("updateMask.fieldPaths"); it != end; ++it) mask.push_back(it->second);
        if (!mask.empty()) wire["updateMask"] = {{"fieldPaths", mask}};
        if (const auto exists = request.query_value("currentDocument.exists")) {
            // Only the exact text "true" means the document must exist; any other value requires
            // it to be absent.
            wire["currentDocument"] = {{"exists", *exists == "true"}};
        }
        auto parsed = parse_write(wire, engine.database());
        if (!parsed) return error_response(parsed.error());
        write = std::move(*parsed);
    } else {
        return error_response(Error{Code::Unimplemented, "Unsupported method " + request.method});
    }
    // DELETE does not go through parse_write, so its exists precondition is set here. A PATCH
    // already got it through the wire form.
    if (const auto exists = request.query_value("currentDocument.exists"); exists && request.method == "DELETE") {
        write.precondition.exists = *exists == "true";
    }
    std::vector<Write> writes;
    writes.push_back(std::move(write));
    auto result = engine.commit(std::move(writes), caller);
    if (!result) return error_response(result.error());
    if (request.method == "DELETE") return http::Response::json(200, json::object());
    // The patched document is read back after the commit so the answer shows the stored fields and
    // times.
    return http::Response::json(200, document_json(*engine.find(path), engine.database()));
}

}  // namespace

// For "/v1/projects/p/databases/(default)/documents/users/u1:runQuery", the colon is searched only
// after the last slash. That yields method "runQuery" and resource
// "projects/p/databases/(default)/documents/users/u1", so colons in earlier segments are never
// taken as a method.
http::Response handle_rest(Engine& engine, const auth::TokenVerifier& tokens, const http::Request& request) {
    // "/v1/projects/p/databases/(default)/documents/users/u1:runQuery"
    std::string_view resource = request.path;
    if (!resource.starts_with("/v1/")) return error_response(Error{Code::NotFound, "Unknown Firestore path."});
    resource.remove_prefix(4);
    std::string_view method;
    const auto last_slash = resource.rfind('/');
    const auto colon = resource.find(':', last_slash == std::string_view::npos ? 0 : last_slash);
    if (colon != std::string_view::npos) {
        method = resource.substr(colon + 1);
        resource = resource.substr(0, colon);
    }
    auto path = relative_path(resource, engine.database());
    // A resource outside this database's document tree is reported as NotFound, keeping the
    // resolver's message.
    if (!path) return error_response(Error{Code::NotFound, path.error().message});
    // Authentication comes before body parsing, so an unauthenticated request is refused whatever
    // its body holds.
    auto caller = caller_from_authorization(request.header("Authorization"), tokens);
    if (!caller) return error_response(caller.error());
    auto body = parse_body(request);
    if (!body) return error_response(body.error());

    if (method.empty()) return single_document(engine, *caller, request, *path, std::move(*body));
    if (request.method != "POST") return error_response(Error{Code::NotFound, "This call needs POST."});
    if (method == "runQuery" || method == "runAggregationQuery") {
        // An empty path is the database root. Otherwise the parent must be a document; a
        // collection path is refused.
        if (!path->empty() && !is_document_path(*path)) {
            return error_response(invalid_argument("A query's parent must be a document or the root."));
        }
        return method == "runQuery" ? run_query(engine, *caller, *path, *body)
                                    : run_aggregation(engine, *caller, *path, *body);
    }
    // batchGet, commit and the transaction calls are accepted only on the root, not under a
    // document.
    if (!path->empty()) return error_response(Error{Code::NotFound, "This call is made on the database root."});
    if (method == "batchGet") return batch_get(engine, *caller, *body);
    if (method == "commit") {
        auto writes = parse_writes(http::json_member(*body, "writes"), engine.database());
        if (!writes) return error_response(writes.error());
        return commit(engine, *caller, std::move(*writes));
    }
    if (method == "beginTransaction") {
        // The transaction calls keep no state: beginTransaction hands back a fixed token and
        // rollback does nothing. The commit branch reads only the writes member.
        return http::Response::json(200, json{{"transaction", "dHg="}});
    }
    if (method == "rollback") return http::Response::json(200, json::object());
    return error_response(Error{Code::Unimplemented, fmt::format("Unsupported Firestore call \"{}\".", method)});
}

}  // namespace lc::firestore
