// Firebase Storage's REST surface under /v0/b/{bucket}/o, as the Storage SDK calls it.
#include "storage/routes.hpp"

#include <fmt/format.h>

#include "http/parse.hpp"
#include "services.hpp"
#include "storage/object_name.hpp"
#include "storage/objects.hpp"

namespace lc::storage {

namespace {

using http::Exchange;
using http::Request;
using http::Response;

Response storage_error(int status, std::string_view message) {
    return Response::json(status, {{"error", {{"code", status}, {"message", std::string(message)}}}});
}

struct Caller {
    std::string uid;
    std::string email;
};

// The signed-in account, nullopt when no token came, or an error answer for a bad token.
tl::expected<std::optional<Caller>, Response> caller_of(const Request& request,
                                                        const auth::TokenVerifier& tokens) {
    auto header = request.header("Authorization");
    if (!header) return std::optional<Caller>{};
    auto token = auth::token_from_authorization(*header, "Firebase");
    if (!token) token = auth::token_from_authorization(*header, "Bearer");
    if (!token) return tl::unexpected(storage_error(401, "The Authorization header is malformed"));
    auto principal = tokens.verify_id_token(*token);
    if (!principal) return tl::unexpected(storage_error(401, auth::describe(principal.error())));
    return std::optional<Caller>(Caller{principal->uid, principal->email});
}

tl::expected<Caller, Response> require_owner(const std::optional<Caller>& caller,
                                             std::string_view name) {
    if (!caller) return tl::unexpected(storage_error(401, "Sign in to use this file"));
    if (!may_write(caller->uid, caller->email, name)) {
        return tl::unexpected(storage_error(
            403, fmt::format("Permission denied: {} is outside your folders", name)));
    }
    return *caller;
}

std::string origin_of(const Request& request) {
    return fmt::format("http://{}", request.header("Host").value_or("127.0.0.1"));
}

std::optional<std::int64_t> parse_size(std::optional<std::string_view> text) {
    if (!text || text->empty() || text->size() > 15) return std::nullopt;
    std::int64_t value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool has_command(std::string_view commands, std::string_view wanted) {
    while (!commands.empty()) {
        auto comma = commands.find(',');
        std::string_view item = commands.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (http::equals_ignoring_case(item, wanted)) return true;
        if (comma == std::string_view::npos) break;
        commands = commands.substr(comma + 1);
    }
    return false;
}

// Served objects are user content on the workspace's own origin: a stored page or SVG must not
// run script there, so everything but PDFs (whose viewer a sandbox would break) is sandboxed.
void add_download_headers(Response& response, const StoredObject& object) {
    const auto& m = object.metadata;
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (m.content_type != "application/pdf") {
        response.headers.emplace_back("Content-Security-Policy", "sandbox");
    }
    if (!m.content_disposition.empty()) response.headers.emplace_back("Content-Disposition", m.content_disposition);
    if (!m.cache_control.empty()) response.headers.emplace_back("Cache-Control", m.cache_control);
    if (!m.content_encoding.empty()) response.headers.emplace_back("Content-Encoding", m.content_encoding);
    if (!m.content_language.empty()) response.headers.emplace_back("Content-Language", m.content_language);
}

class StorageRoutes {
public:
    StorageRoutes(ObjectStore store, const auth::TokenVerifier& tokens, Logger& log)
        : store_(std::move(store)), tokens_(tokens), log_(log) {}

    void handle(const std::shared_ptr<Exchange>& exchange) {
        const Request& request = exchange->request();
        auto path = parse_object_path(request.raw_path);
        if (!path) {
            exchange->respond(storage_error(400, path.error()));
            return;
        }
        auto caller = caller_of(request, tokens_);
        if (!caller) {
            exchange->respond(caller.error());
            return;
        }
        exchange->respond(route(request, *path, *caller));
    }

private:
    Response route(const Request& request, const ObjectPath& path, const std::optional<Caller>& caller) {
        const std::string& method = request.method;
        if (!path.name) {
            if (method == "POST") return upload(request, path.bucket, caller);
            if (method == "GET") return list(request, path.bucket, caller);
            return storage_error(405, fmt::format("{} is not supported here", method));
        }
        if (auto valid = validate_object_name(*path.name); !valid) return storage_error(400, valid.error());
        if (method == "GET" || method == "HEAD") return read(request, path.bucket, *path.name, caller);
        if (method == "PATCH" || method == "PUT") return update(request, path.bucket, *path.name, caller);
        if (method == "DELETE") return remove(path.bucket, *path.name, caller);
        if (method == "POST") return upload(request, path.bucket, caller, path.name);
        return storage_error(405, fmt::format("{} is not supported here", method));
    }

    Response failed(const std::string& error) {
        log_.error(fmt::format("storage: {}", error));
        return storage_error(500, error);
    }

    Response upload(const Request& request, const std::string& bucket,
                    const std::optional<Caller>& caller, std::optional<std::string> path_name = {}) {
        if (auto upload_id = request.query_value("upload_id")) {
            return continue_upload(request, std::string(*upload_id), caller);
        }
        std::string name = path_name.value_or(std::string(request.query_value("name").value_or("")));
        if (auto valid = validate_object_name(name); !valid) return storage_error(400, valid.error());
        auto owner = require_owner(caller, name);
        if (!owner) return owner.error();
        const std::string protocol(request.header("X-Goog-Upload-Protocol").value_or(""));
        if (protocol == "multipart") return multipart_upload(request, bucket, name);
        if (protocol == "resumable") return start_resumable(request, bucket, name, *owner);
        // A plain media upload: the body is the object.
        ObjectMetadata metadata;
        metadata.content_type = std::string(request.header("Content-Type").value_or("application/octet-stream"));
        auto stored = store_.put(bucket, name, request.body, std::move(metadata));
        if (!stored) return failed(stored.error());
        return Response::json(200, object_resource(*stored));
    }

    Response multipart_upload(const Request& request, const std::string& bucket, const std::string& name) {
        auto boundary = http::header_parameter(request.header("Content-Type").value_or(""), "boundary");
        if (!boundary) return storage_error(400, "The multipart upload has no boundary");
        auto parts = http::parse_multipart(request.body, *boundary);
        if (!parts) return storage_error(400, parts.error());
        if (parts->size() != 2) return storage_error(400, "A multipart upload has a metadata part and a data part");
        auto json = nlohmann::json::parse((*parts)[0].body, nullptr, false);
        auto metadata = metadata_from_json(json);
        if (!metadata) return storage_error(400, metadata.error());
        if (auto named = json.find("name"); named != json.end() && named->is_string() && *named != name) {
            return storage_error(400, "The metadata names another object than the request");
        }
        if (metadata->content_type.empty()) {
            metadata->content_type = std::string((*parts)[1].header("Content-Type").value_or("application/octet-stream"));
        }
        auto stored = store_.put(bucket, name, (*parts)[1].body, std::move(*metadata));
        if (!stored) return failed(stored.error());
        return Response::json(200, object_resource(*stored));
    }

    Response start_resumable(const Request& request, const std::string& bucket, const std::string& name,
                             const Caller& owner) {
        if (!has_command(request.header("X-Goog-Upload-Command").value_or(""), "start")) {
            return storage_error(400, "A resumable upload begins with the start command");
        }
        nlohmann::json json = request.body.empty() ? nlohmann::json::object()
                                                   : nlohmann::json::parse(request.body, nullptr, false);
        auto metadata = metadata_from_json(json);
        if (!metadata) return storage_error(400, metadata.error());
        if (metadata->content_type.empty()) {
            metadata->content_type = std::string(
                request.header("X-Goog-Upload-Header-Content-Type").value_or("application/octet-stream"));
        }
        auto announced = request.header("X-Goog-Upload-Header-Content-Length");
        auto total = parse_size(announced);
        if (announced && !total) return storage_error(400, "X-Goog-Upload-Header-Content-Length must be a byte count");
        auto session = store_.start_upload(bucket, name, owner.uid, std::move(*metadata), total.value_or(-1));
        if (!session) return failed(session.error());
        std::string url = fmt::format("{}/v0/b/{}/o?name={}&upload_id={}&upload_protocol=resumable",
                                      origin_of(request), http::percent_encode(bucket),
                                      http::percent_encode(name), session->id);
        return Response::empty(200)
            .with_header("X-Goog-Upload-Status", "active")
            .with_header("X-Goog-Upload-URL", url)
            .with_header("X-Goog-Upload-Chunk-Granularity", "262144")
            .with_header("Content-Type", "text/plain; charset=utf-8");
    }

    Response continue_upload(const Request& request, const std::string& upload_id,
                             const std::optional<Caller>& caller) {
        auto found = store_.find_upload(upload_id);
        if (!found) return failed(found.error());
        if (!*found) return storage_error(404, "No such upload (it finished or never started)");
        UploadSession session = std::move(**found);
        // The upload id is the capability; a token, when sent, must belong to the same account.
        if (caller && caller->uid != session.owner_uid) {
            return storage_error(403, "This upload belongs to another account");
        }
        const auto commands = request.header("X-Goog-Upload-Command").value_or("");
        auto active = [&](const UploadSession& s) {
            return Response::empty(200)
                .with_header("X-Goog-Upload-Status", "active")
                .with_header("X-Goog-Upload-Size-Received", std::to_string(s.received));
        };
        if (has_command(commands, "query")) return active(session);
        if (has_command(commands, "cancel")) {
            return storage_error(400, "Cancelling uploads is not supported");
        }
        if (has_command(commands, "upload")) {
            auto offset = parse_size(request.header("X-Goog-Upload-Offset"));
            if (!offset) return storage_error(400, "X-Goog-Upload-Offset must be a byte offset");
            auto appended = store_.append_upload(session, *offset, request.body);
            if (!appended) return storage_error(400, appended.error());
            session = std::move(*appended);
        }
        if (has_command(commands, "finalize")) {
            auto stored = store_.finalize_upload(session);
            if (!stored) return storage_error(400, stored.error());
            auto response = Response::json(200, object_resource(*stored));
            response.headers.emplace_back("X-Goog-Upload-Status", "final");
            return response;
        }
        if (has_command(commands, "upload")) return active(session);
        return storage_error(400, "Unknown X-Goog-Upload-Command");
    }

    Response list(const Request& request, const std::string& bucket, const std::optional<Caller>& caller) {
        const std::string prefix(request.query_value("prefix").value_or(""));
        if (!caller) return storage_error(401, "Sign in to list files");
        if (!may_list(caller->uid, caller->email, prefix)) {
            return storage_error(403, fmt::format("Permission denied: {} is outside your folders", prefix));
        }
        std::size_t max_results = 1000;
        if (auto text = request.query_value("maxResults")) {
            auto value = parse_size(*text);
            if (!value || *value == 0) return storage_error(400, "maxResults must be a positive number");
            max_results = static_cast<std::size_t>(std::min<std::int64_t>(*value, 1000));
        }
        auto listing = store_.list(bucket, prefix, std::string(request.query_value("delimiter").value_or("")),
                                   max_results, std::string(request.query_value("pageToken").value_or("")));
        if (!listing) return failed(listing.error());
        nlohmann::json items = nlohmann::json::array();
        for (const auto& name : listing->items) items.push_back({{"name", name}, {"bucket", bucket}});
        nlohmann::json body = {{"prefixes", listing->prefixes}, {"items", items}};
        if (listing->next_page_token) body["nextPageToken"] = *listing->next_page_token;
        return Response::json(200, body);
    }

    Response read(const Request& request, const std::string& bucket, const std::string& name,
                  const std::optional<Caller>& caller) {
        auto found = store_.find(bucket, name);
        if (!found) return failed(found.error());
        auto token = request.query_value("token");
        bool by_token = false;
        if (token && *found) {
            std::string_view tokens = (*found)->download_tokens;
            for (std::size_t start = 0; start <= tokens.size();) {
                auto comma = tokens.find(',', start);
                if (tokens.substr(start, comma - start) == *token && !token->empty()) by_token = true;
                if (comma == std::string_view::npos) break;
                start = comma + 1;
            }
        }
        if (token && !*found) return storage_error(404, fmt::format("No object named {}", name));
        if (!by_token) {
            if (token && !caller) return storage_error(403, "The download token is not valid");
            auto owner = require_owner(caller, name);
            if (!owner) return owner.error();
        }
        if (!*found) return storage_error(404, fmt::format("No object named {}", name));
        const StoredObject& object = **found;
        if (request.query_value("alt") != std::optional<std::string_view>("media")) {
            return Response::json(200, object_resource(object));
        }
        auto bytes = store_.read_bytes(object);
        if (!bytes) return failed(bytes.error());
        auto response = Response::text(200, std::move(*bytes),
                                       object.metadata.content_type.empty() ? "application/octet-stream"
                                                                            : object.metadata.content_type);
        add_download_headers(response, object);
        return response;
    }

    Response update(const Request& request, const std::string& bucket, const std::string& name,
                    const std::optional<Caller>& caller) {
        auto owner = require_owner(caller, name);
        if (!owner) return owner.error();
        auto patch = nlohmann::json::parse(request.body, nullptr, false);
        if (!patch.is_object()) return storage_error(400, "The metadata update must be a JSON object");
        auto found = store_.find(bucket, name);
        if (!found) return failed(found.error());
        if (!*found) return storage_error(404, fmt::format("No object named {}", name));
        ObjectMetadata metadata = (*found)->metadata;
        if (auto applied = apply_metadata_patch(metadata, patch); !applied) {
            return storage_error(400, applied.error());
        }
        auto updated = store_.update_metadata(**found, metadata);
        if (!updated) return failed(updated.error());
        return Response::json(200, object_resource(*updated));
    }

    Response remove(const std::string& bucket, const std::string& name, const std::optional<Caller>& caller) {
        auto owner = require_owner(caller, name);
        if (!owner) return owner.error();
        auto removed = store_.remove(bucket, name);
        if (!removed) return failed(removed.error());
        if (!*removed) return storage_error(404, fmt::format("No object named {}", name));
        return Response::empty(204);
    }

    ObjectStore store_;
    const auth::TokenVerifier& tokens_;
    Logger& log_;
};

}  // namespace

void register_routes(Services& services) {
    auto store = ObjectStore::open(services.database, services.data_dir / "objects");
    if (!store) {
        services.log.error(fmt::format("storage unavailable: {}", store.error()));
        return;
    }
    auto routes = std::make_shared<StorageRoutes>(std::move(*store), services.tokens, services.log);
    services.router.add("*", "/v0/b/*", [routes](std::shared_ptr<http::Exchange> exchange) {
        routes->handle(exchange);
    });
}

}  // namespace lc::storage
