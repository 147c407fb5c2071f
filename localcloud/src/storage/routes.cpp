// Firebase Storage's REST surface under /v0/b/{bucket}/o, as the Storage SDK calls it.
#include "storage/routes.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "http/parse.hpp"
#include "http/workers.hpp"
#include "services.hpp"
#include "storage/object_name.hpp"
#include "storage/objects.hpp"
#include "storage/upload_rules.hpp"

namespace lc::storage {

namespace {

using http::Exchange;
using http::Request;
using http::Response;

// The Firebase SDK reports only the status line's text of a refused request, so the message
// goes there as well as in the body.
Response storage_error(int status, std::string_view message) {
    // The same message goes into the JSON body and, below, the status line text.
    auto response =
        Response::json(status, {{"error", {{"code", status}, {"message", std::string(message)}}}});
    response.reason = std::string(message);
    return response;
}

struct Caller {
    std::string uid;
    std::string email;
};

// The signed-in account, nullopt when no token came, or an error answer for a bad token.
tl::expected<std::optional<Caller>, Response> caller_of(const Request& request,
                                                        const auth::TokenVerifier& tokens) {
    // A request without an Authorization header is anonymous rather than an error; routes that
    // need a caller refuse later.
    auto header = request.header("Authorization");
    if (!header) return std::optional<Caller>{};
    // The Firebase scheme is tried first, then Bearer; anything else yields 401.
    auto token = auth::token_from_authorization(*header, "Firebase");
    if (!token) token = auth::token_from_authorization(*header, "Bearer");
    if (!token) return tl::unexpected(storage_error(401, "The Authorization header is malformed"));
    auto principal = tokens.verify_id_token(*token);
    if (!principal) return tl::unexpected(storage_error(401, auth::describe(principal.error())));
    return std::optional<Caller>(Caller{principal->uid, principal->email});
}

// A folder rule's refusal, in Firebase Storage's error shape.
Response refused(const UploadRefusal& refusal) {
    return storage_error(refusal.status, refusal.message);
}

tl::expected<Caller, Response> require_owner(const std::optional<Caller>& caller,
                                             std::string_view name) {
    // Anonymous callers get 401, signed-in callers outside their folders get 403, so the SDK can
    // tell the two apart.
    if (!caller) return tl::unexpected(storage_error(401, "Sign in to use this file"));
    if (!may_write(caller->uid, caller->email, name)) {
        return tl::unexpected(storage_error(
            403, fmt::format("Permission denied: {} is outside your folders", name)));
    }
    return *caller;
}

std::string origin_of(const Request& request) {
    // The scheme is always http; without a Host header the upload URL points at 127.0.0.1.
    return fmt::format("http://{}", request.header("Host").value_or("127.0.0.1"));
}

// Accepts only plain decimal digits, at most 15 of them, so value * 10 cannot overflow int64:
// "262144" gives 262144, while "", "-1" and "1e3" give nullopt.
std::optional<std::int64_t> parse_size(std::optional<std::string_view> text) {
    if (!text || text->empty() || text->size() > 15) return std::nullopt;
    std::int64_t value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The header is a comma-separated list: for "upload, finalize", the items "upload" and "finalize"
// are trimmed of spaces and compared ignoring case.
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

// PDFs and raster images are shown in frames and image elements; a sandbox would break the PDF
// viewer. SVG is not among them: it can carry script.
bool is_previewable(const std::string& type) {
    // Exact matches only, against the bare media type add_download_headers passes in.
    static constexpr std::string_view previewable[] = {
        "application/pdf", "image/png",    "image/jpeg",
        "image/gif",       "image/webp",   "image/avif",
        "image/bmp",       "image/x-icon", "image/vnd.microsoft.icon"};
    return std::find(std::begin(previewable), std::end(previewable), type) != std::end(previewable);
}

// Types a browser would run as a page or a script.
bool is_active_content(const std::string& type) {
    // Substring checks, so "text/html", "application/xhtml+xml", "image/svg+xml" and
    // "text/javascript" all count as active.
    return type.find("html") != std::string::npos || type.find("script") != std::string::npos ||
           type.find("xml") != std::string::npos || type == "text/xsl" || type == "text/vtt" ||
           type == "application/wasm";
}

// Served objects are user content on the workspace's own origin: nothing stored may run script
// there. Every object is served with nosniff, everything but PDFs and raster images inside a
// sandbox, and pages and scripts only as downloads, never inline.
void add_download_headers(Response& response, const StoredObject& object) {
    const auto& m = object.metadata;
    // Both lists are checked against the result of bare_media_type, not the stored text with its
    // parameters.
    const std::string type = bare_media_type(m.content_type);
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // For example "image/png" is served without the sandbox, while "text/plain" gets it.
    if (!is_previewable(type)) response.headers.emplace_back("Content-Security-Policy", "sandbox");
    // For active types a forced attachment replaces any Content-Disposition the uploader stored,
    // so stored metadata cannot make a page render inline.
    if (is_active_content(type)) {
        response.headers.emplace_back("Content-Disposition", "attachment");
    } else if (!m.content_disposition.empty()) {
        response.headers.emplace_back("Content-Disposition", m.content_disposition);
    }
    if (!m.cache_control.empty()) response.headers.emplace_back("Cache-Control", m.cache_control);
    if (!m.content_encoding.empty()) response.headers.emplace_back("Content-Encoding", m.content_encoding);
    if (!m.content_language.empty()) response.headers.emplace_back("Content-Language", m.content_language);
}

// Owns the store and the set of uploads being written; shared ownership lets the off-thread
// callbacks keep it alive through shared_from_this.
class StorageRoutes : public std::enable_shared_from_this<StorageRoutes> {
  public:
    StorageRoutes(ObjectStore store, const auth::TokenVerifier& tokens, Logger& log,
                  boost::asio::any_io_executor executor)
        : store_(std::move(store)), tokens_(tokens), log_(log), executor_(std::move(executor)) {}

    void handle(const std::shared_ptr<Exchange>& exchange) {
        const Request& request = exchange->request();
        // Rejects paths outside /v0/b/{bucket}/o before any token is checked.
        auto path = parse_object_path(request.raw_path);
        if (!path) {
            exchange->respond(storage_error(400, path.error()));
            return;
        }
        // The token is resolved before dispatch, so a malformed or invalid token fails every
        // request, even a download that carries a valid download token.
        auto caller = caller_of(request, tokens_);
        if (!caller) {
            exchange->respond(caller.error());
            return;
        }
        // Uploads write their bytes off the server's thread and answer when done.
        if (request.method == "POST") {
            // A POST may name the object in the path or, for uploads, in the name query parameter,
            // which upload validates itself.
            if (path->name) {
                if (auto valid = validate_object_name(*path->name); !valid) {
                    exchange->respond(storage_error(400, valid.error()));
                    return;
                }
            }
            upload(exchange, path->bucket, *caller, path->name);
            return;
        }
        // Downloads read their bytes off the server's thread too.
        if ((request.method == "GET" || request.method == "HEAD") && path->name) {
            if (auto valid = validate_object_name(*path->name); !valid) {
                exchange->respond(storage_error(400, valid.error()));
                return;
            }
            read(exchange, path->bucket, *path->name, *caller);
            return;
        }
        // The remaining methods run synchronously on the server's thread.
        exchange->respond(route(request, *path, *caller));
    }

private:
    // Without an object name only GET, the listing, is served.
    Response route(const Request& request, const ObjectPath& path, const std::optional<Caller>& caller) {
        const std::string& method = request.method;
        if (!path.name) {
            if (method == "GET") return list(request, path.bucket, caller);
            return storage_error(405, fmt::format("{} is not supported here", method));
        }
        if (auto valid = validate_object_name(*path.name); !valid)
            return storage_error(400, valid.error());
        if (method == "PATCH" || method == "PUT") return update(request, path.bucket, *path.name, caller);
        if (method == "DELETE") return remove(path.bucket, *path.name, caller);
        return storage_error(405, fmt::format("{} is not supported here", method));
    }

    // Store failures are logged and answered with 500 carrying the message.
    Response failed(const std::string& error) {
        log_.error(fmt::format("storage: {}", error));
        return storage_error(500, error);
    }

    void upload(const std::shared_ptr<Exchange>& exchange, const std::string& bucket,
                const std::optional<Caller>& caller, std::optional<std::string> path_name) {
        const Request& request = exchange->request();
        // A POST carrying upload_id continues an existing resumable session whatever its protocol
        // header says.
        if (auto upload_id = request.query_value("upload_id")) {
            continue_upload(exchange, std::string(*upload_id), caller);
            return;
        }
        std::string name = path_name.value_or(std::string(request.query_value("name").value_or("")));
        if (auto valid = validate_object_name(name); !valid)
            return exchange->respond(storage_error(400, valid.error()));
        // Every new upload needs a signed-in caller allowed to write under the name.
        auto owner = require_owner(caller, name);
        if (!owner) return exchange->respond(owner.error());
        const std::string protocol(request.header("X-Goog-Upload-Protocol").value_or(""));
        if (protocol == "multipart") return multipart_upload(exchange, bucket, name);
        if (protocol == "resumable")
            return exchange->respond(start_resumable(request, bucket, name, *owner));
        // A plain media upload: the body is the object.
        ObjectMetadata metadata;
        metadata.content_type = std::string(request.header("Content-Type").value_or("application/octet-stream"));
        // The request body is passed as a view with no holder; store_bytes keeps it alive by
        // capturing the exchange.
        store_bytes(exchange, bucket, name, request.body, nullptr, std::move(metadata));
    }

    void multipart_upload(const std::shared_ptr<Exchange>& exchange, const std::string& bucket,
                          const std::string& name) {
        const Request& request = exchange->request();
        // The boundary comes from the Content-Type parameter; exactly two parts must follow,
        // metadata first, data second.
        auto boundary = http::header_parameter(request.header("Content-Type").value_or(""), "boundary");
        if (!boundary)
            return exchange->respond(storage_error(400, "The multipart upload has no boundary"));
        auto parts = http::parse_multipart(request.body, *boundary);
        if (!parts) return exchange->respond(storage_error(400, parts.error()));
        if (parts->size() != 2) {
            return exchange->respond(
                storage_error(400, "A multipart upload has a metadata part and a data part"));
        }
        auto json = http::parse_json_body((*parts)[0].body);
        auto metadata = metadata_from_json(json);
        if (!metadata) return exchange->respond(storage_error(400, metadata.error()));
        // A name in the metadata must match the one the request was authorized for, or the owner
        // check would cover another object.
        if (auto named = json.find("name"); named != json.end() && named->is_string() && *named != name) {
            return exchange->respond(
                storage_error(400, "The metadata names another object than the request"));
        }
        // The data part's own Content-Type is used only when the metadata part set none.
        if (metadata->content_type.empty()) {
            metadata->content_type = std::string((*parts)[1].header("Content-Type").value_or("application/octet-stream"));
        }
        // The data body is moved into a shared string that outlives this frame; the holder
        // parameter carries it into the write lambda.
        auto data = std::make_shared<const std::string>(std::move((*parts)[1].body));
        store_bytes(exchange, bucket, name, *data, data, std::move(*metadata));
    }

    // Writes `bytes` (which `holder` keeps alive, or the exchange's own body) off the server's
    // thread, then records the object on it and answers.
    void store_bytes(const std::shared_ptr<Exchange>& exchange, const std::string& bucket,
                     const std::string& name, std::string_view bytes,
                     std::shared_ptr<const void> holder, ObjectMetadata metadata) {
        // Checks run cheapest first: metadata text, the hard size limit (413), then the folder
        // rules.
        if (auto valid = validate_metadata(metadata); !valid)
            return exchange->respond(storage_error(400, valid.error()));
        if (static_cast<std::int64_t>(bytes.size()) > max_object_size) {
            return exchange->respond(storage_error(
                413, fmt::format("An object holds at most {} bytes", max_object_size)));
        }
        if (auto allowed = check_upload(name, metadata.content_type,
                                        static_cast<std::int64_t>(bytes.size()));
            !allowed)
            return exchange->respond(refused(allowed.error()));
        // The id is drawn here, on the server's thread, so both the write and the later record use
        // the same file.
        const std::string file_id = ObjectStore::new_file_id();
        http::run_off_thread(
            executor_,
            [dir = store_.directory(), file_id, bytes, holder, exchange] {
                return ObjectStore::write_bytes(dir, file_id, bytes);
            },
            [self = shared_from_this(), exchange, bucket, name, file_id, size = bytes.size(),
             metadata = std::move(metadata)](tl::expected<void, std::string> written) mutable {
                // On a failed write nothing is recorded, so no metadata points at a partial file.
                if (!written) return exchange->respond(self->failed(written.error()));
                // The size is the byte count written, not any length the client announced.
                auto stored = self->store_.record(
                    bucket, name, file_id, static_cast<std::int64_t>(size), std::move(metadata));
                exchange->respond(stored ? Response::json(200, object_resource(*stored))
                                         : self->failed(stored.error()));
            });
    }

    Response start_resumable(const Request& request, const std::string& bucket, const std::string& name,
                             const Caller& owner) {
        // Only the start command may open a session here; later commands arrive with upload_id.
        if (!has_command(request.header("X-Goog-Upload-Command").value_or(""), "start")) {
            return storage_error(400, "A resumable upload begins with the start command");
        }
        // An empty body means no metadata; the SDK's X-Goog-Upload-Header-Content-Type then
        // supplies the content type.
        nlohmann::json json =
            request.body.empty() ? nlohmann::json::object() : http::parse_json_body(request.body);
        auto metadata = metadata_from_json(json);
        if (!metadata) return storage_error(400, metadata.error());
        if (metadata->content_type.empty()) {
            metadata->content_type = std::string(
                request.header("X-Goog-Upload-Header-Content-Type").value_or("application/octet-stream"));
        }
        auto announced = request.header("X-Goog-Upload-Header-Content-Length");
        // A missing length gives nullopt and the session stores -1; a present but malformed one is
        // refused rather than ignored.
        auto total = parse_size(announced);
        if (announced && !total) return storage_error(400, "X-Goog-Upload-Header-Content-Length must be a byte count");
        // The folder rules see the announced length, or nullopt, and run again on the received
        // total at finalize.
        if (auto allowed = check_upload(name, metadata->content_type, total); !allowed)
            return refused(allowed.error());
        auto session = store_.start_upload(bucket, name, owner.uid, std::move(*metadata), total.value_or(-1));
        if (!session) return failed(session.error());
        // The returned URL carries upload_id, so the client's later POSTs reach continue_upload.
        std::string url = fmt::format("{}/v0/b/{}/o?name={}&upload_id={}&upload_protocol=resumable",
                                      origin_of(request), http::percent_encode(bucket),
                                      http::percent_encode(name), session->id);
        return Response::empty(200)
            .with_header("X-Goog-Upload-Status", "active")
            .with_header("X-Goog-Upload-URL", url)
            .with_header("X-Goog-Upload-Chunk-Granularity", "262144")
            .with_header("Content-Type", "text/plain; charset=utf-8");
    }

    // Reports how many bytes the session holds, so a client can resume at that offset.
    static Response active(const UploadSession& session) {
        return Response::empty(200)
            .with_header("X-Goog-Upload-Status", "active")
            .with_header("X-Goog-Upload-Size-Received", std::to_string(session.received));
    }

    void continue_upload(const std::shared_ptr<Exchange>& exchange, const std::string& upload_id,
                         const std::optional<Caller>& caller) {
        const Request& request = exchange->request();
        auto found = store_.find_upload(upload_id);
        if (!found) return exchange->respond(failed(found.error()));
        // Finished or discarded sessions are gone, so a late chunk gets 404.
        if (!*found)
            return exchange->respond(
                storage_error(404, "No such upload (it finished or never started)"));
        UploadSession session = std::move(**found);
        // The upload id is the capability; a token, when sent, must belong to the same account.
        if (caller && caller->uid != session.owner_uid) {
            return exchange->respond(storage_error(403, "This upload belongs to another account"));
        }
        const std::string commands(request.header("X-Goog-Upload-Command").value_or(""));
        // query wins over other commands in the same header and changes nothing.
        if (has_command(commands, "query")) return exchange->respond(active(session));
        if (has_command(commands, "cancel")) {
            return exchange->respond(storage_error(400, "Cancelling uploads is not supported"));
        }
        // Without upload there is no body to write; a lone finalize goes straight to
        // finish_commands.
        if (!has_command(commands, "upload")) return finish_commands(exchange, session, commands);
        auto offset = parse_size(request.header("X-Goog-Upload-Offset"));
        if (!offset)
            return exchange->respond(
                storage_error(400, "X-Goog-Upload-Offset must be a byte offset"));
        // The offset and sizes are checked before the write, so a refused chunk touches no file.
        if (auto checked = store_.check_chunk(session, *offset, request.body.size()); !checked) {
            return exchange->respond(storage_error(400, checked.error()));
        }
        // One chunk of an upload at a time: two writers at one offset would disagree.
        if (!writing_uploads_.insert(session.id).second) {
            return exchange->respond(storage_error(
                409, "Another chunk of this upload is being written; query its state"));
        }
        http::run_off_thread(
            executor_,
            [dir = store_.directory(), session, exchange] {
                // The chunk bytes are the request body, kept alive by the captured exchange.
                return ObjectStore::write_chunk(dir, session, exchange->request().body);
            },
            [self = shared_from_this(), exchange, session,
             commands](tl::expected<void, std::string> written) {
                // Released first, so a failed write or record does not lock the upload forever.
                self->writing_uploads_.erase(session.id);
                if (!written) return exchange->respond(self->failed(written.error()));
                // The session copy still holds the received count from before the write;
                // record_chunk returns the updated session that finalize then uses.
                auto recorded = self->store_.record_chunk(session, exchange->request().body.size());
                if (!recorded) return exchange->respond(storage_error(400, recorded.error()));
                // For "upload, finalize" with the last chunk, the bytes are written and recorded,
                // then the object is finalized in the same request.
                self->finish_commands(exchange, *recorded, commands);
            });
    }

    void finish_commands(const std::shared_ptr<Exchange>& exchange, const UploadSession& session,
                         const std::string& commands) {
        if (has_command(commands, "finalize")) {
            // Checked again on the bytes received: a start need not announce the length.
            if (auto allowed = check_upload(session.name, session.metadata.content_type,
                                            session.received);
                !allowed) {
                // A refused upload is discarded with its bytes before answering; if discarding
                // fails the answer is 500 instead.
                if (auto discarded = store_.discard_upload(session); !discarded)
                    return exchange->respond(failed(discarded.error()));
                return exchange->respond(refused(allowed.error()));
            }
            auto stored = store_.finalize_upload(session);
            if (!stored) return exchange->respond(storage_error(400, stored.error()));
            auto response = Response::json(200, object_resource(*stored));
            response.headers.emplace_back("X-Goog-Upload-Status", "final");
            return exchange->respond(std::move(response));
        }
        // A chunk without finalize answers with the new received count.
        if (has_command(commands, "upload")) return exchange->respond(active(session));
        exchange->respond(storage_error(400, "Unknown X-Goog-Upload-Command"));
    }

    Response list(const Request& request, const std::string& bucket, const std::optional<Caller>& caller) {
        const std::string prefix(request.query_value("prefix").value_or(""));
        // The prefix is read first because listing rights depend on it, not on a single name.
        if (!caller) return storage_error(401, "Sign in to list files");
        if (!may_list(caller->uid, caller->email, prefix)) {
            return storage_error(403, fmt::format("Permission denied: {} is outside your folders", prefix));
        }
        std::size_t max_results = 1000;
        if (auto text = request.query_value("maxResults")) {
            auto value = parse_size(*text);
            if (!value || *value == 0) return storage_error(400, "maxResults must be a positive number");
            // maxResults defaults to 1000 and is capped there: 5000 becomes 1000, while 0 or
            // non-digits are refused.
            max_results = static_cast<std::size_t>(std::min<std::int64_t>(*value, 1000));
        }
        auto listing = store_.list(bucket, prefix, std::string(request.query_value("delimiter").value_or("")),
                                   max_results, std::string(request.query_value("pageToken").value_or("")));
        if (!listing) return failed(listing.error());
        nlohmann::json items = nlohmann::json::array();
        // Items carry only name and bucket, not full object resources.
        for (const auto& name : listing->items) items.push_back({{"name", name}, {"bucket", bucket}});
        nlohmann::json body = {{"prefixes", listing->prefixes}, {"items", items}};
        if (listing->next_page_token) body["nextPageToken"] = *listing->next_page_token;
        return Response::json(200, body);
    }

    void read(const std::shared_ptr<Exchange>& exchange, const std::string& bucket,
              const std::string& name, const std::optional<Caller>& caller) {
        const Request& request = exchange->request();
        auto found = store_.find(bucket, name);
        if (!found) return exchange->respond(failed(found.error()));
        auto token = request.query_value("token");
        bool by_token = false;
        // download_tokens is comma-separated; start runs up to size inclusive so the last item is
        // compared, and an empty token never matches.
        if (token && *found) {
            std::string_view tokens = (*found)->download_tokens;
            for (std::size_t start = 0; start <= tokens.size();) {
                auto comma = tokens.find(',', start);
                if (tokens.substr(start, comma - start) == *token && !token->empty()) by_token = true;
                if (comma == std::string_view::npos) break;
                start = comma + 1;
            }
        }
        // A token for a missing object gets 404 before any sign-in check.
        if (token && !*found)
            return exchange->respond(storage_error(404, fmt::format("No object named {}", name)));
        if (!by_token) {
            // A wrong token without a sign-in is 403; with a sign-in the caller may still read as
            // owner.
            if (token && !caller)
                return exchange->respond(storage_error(403, "The download token is not valid"));
            auto owner = require_owner(caller, name);
            if (!owner) return exchange->respond(owner.error());
        }
        // Callers without a token learn whether the object exists only after passing the owner
        // check.
        if (!*found)
            return exchange->respond(storage_error(404, fmt::format("No object named {}", name)));
        StoredObject object = std::move(**found);
        // Without alt=media the answer is the object resource JSON, not the bytes.
        if (request.query_value("alt") != std::optional<std::string_view>("media")) {
            return exchange->respond(Response::json(200, object_resource(object)));
        }
        http::run_off_thread(
            executor_,
            [dir = store_.directory(), object] { return ObjectStore::read_file(dir, object); },
            [self = shared_from_this(), exchange,
             object](tl::expected<std::string, std::string> bytes) {
                if (!bytes) return exchange->respond(self->failed(bytes.error()));
                // An empty stored type is served as application/octet-stream; add_download_headers
                // then decides sandbox and disposition.
                auto response = Response::text(200, std::move(*bytes),
                                               object.metadata.content_type.empty()
                                                   ? "application/octet-stream"
                                                   : object.metadata.content_type);
                add_download_headers(response, object);
                exchange->respond(std::move(response));
            });
    }

    Response update(const Request& request, const std::string& bucket, const std::string& name,
                    const std::optional<Caller>& caller) {
        auto owner = require_owner(caller, name);
        if (!owner) return owner.error();
        // PATCH and PUT both apply the body as a patch to a copy of the stored metadata.
        auto patch = http::parse_json_body(request.body);
        if (!patch.is_object()) return storage_error(400, "The metadata update must be a JSON object");
        auto found = store_.find(bucket, name);
        if (!found) return failed(found.error());
        if (!*found) return storage_error(404, fmt::format("No object named {}", name));
        ObjectMetadata metadata = (*found)->metadata;
        if (auto applied = apply_metadata_patch(metadata, patch); !applied) {
            return storage_error(400, applied.error());
        }
        // A changed content type must still suit the folder.
        if (auto allowed = check_upload(name, metadata.content_type, (*found)->size); !allowed)
            return refused(allowed.error());
        // The original object is passed so the store updates that record.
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
        // Success is 204 with no body; an absent object is 404.
        return Response::empty(204);
    }

    // Used only from the server's thread; off-thread lambdas receive the directory and static
    // functions instead.
    ObjectStore store_;
    const auth::TokenVerifier& tokens_;
    Logger& log_;
    boost::asio::any_io_executor executor_;
    // Ids of uploads with a chunk being written, touched only on the server's thread.
    std::set<std::string> writing_uploads_;
};

}  // namespace

tl::expected<void, std::string> register_routes(Services& services) {
    // Opening the store runs its sweep of files with no committed metadata.
    auto store = ObjectStore::open(services.database, services.data_dir / "objects");
    if (!store) return tl::unexpected(fmt::format("Storage could not start: {}", store.error()));
    // A sweep skipped because the database has no storage tables is reported but does not stop
    // startup.
    if (store->skipped_orphan_sweep()) {
        services.log.warning(
            fmt::format("storage: {} holds files but the database has no storage records (was "
                        "cloud.db replaced?); "
                        "the files are left as they are",
                        (services.data_dir / "objects").string()));
    }
    // The handler's captured shared_ptr keeps the routes alive for the router's lifetime.
    auto routes = std::make_shared<StorageRoutes>(std::move(*store), services.tokens, services.log,
                                                  services.router.executor());
    // One handler takes every method under /v0/b/ and handle dispatches; the upload body limit
    // applies to all of them.
    services.router.add(
        "*", "/v0/b/*",
        [routes](std::shared_ptr<http::Exchange> exchange) { routes->handle(exchange); },
        http::body_limit::upload);
    return {};
}

}  // namespace lc::storage
