/*
 * Holds the company API's request pipeline and its helpers. Api::handle takes each request through
 * a fixed order: prefix check, path splitting and percent-decoding, Bearer token verification,
 * endpoint matching, JSON body parsing, the endpoint's tenant check and then the handler. The
 * first failure becomes a JSON error with a message. The typed body readers share member_of, so
 * type errors have one wording. check_tenant compares the tenant's listed body and query members
 * and path parameters against the signed-in uid.
 */
#include "api/framework.hpp"

#include <fmt/format.h>

#include "http/parse.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api {

namespace {

// Object-valued extra fields are kept, and message is written last, so it overrides any message in
// extra.
http::Response error_response(const ApiError& error) {
    nlohmann::json body = error.extra.is_object() ? error.extra : nlohmann::json::object();
    body["message"] = error.message;
    return http::Response::json(error.status, body);
}

// Names the value's actual type for the "must be X, not Y" message.
const char* type_name(const nlohmann::json& value) {
    if (value.is_string()) return "a text";
    if (value.is_number()) return "a number";
    if (value.is_boolean()) return "true or false";
    if (value.is_object()) return "an object";
    if (value.is_array()) return "a list";
    return "null";
}

template <typename Check>
tl::expected<const nlohmann::json*, ApiError> member_of(const nlohmann::json& object,
                                                        std::string_view member, Check is_kind,
                                                        std::string_view wanted, bool required) {
    // A body that is not an object fails every reader, even for optional members.
    if (!object.is_object()) return tl::unexpected(bad_request("The request body must be a JSON object"));
    auto it = object.find(member);
    // An explicit null counts as missing. Optional readers then get nullptr, which they map to
    // nullopt.
    if (it == object.end() || it->is_null()) {
        if (required) return tl::unexpected(bad_request(fmt::format("\"{}\" is missing", member)));
        return nullptr;
    }
    if (!is_kind(*it)) {
        return tl::unexpected(bad_request(
            fmt::format("\"{}\" must be {}, not {}", member, wanted, type_name(*it))));
    }
    return &*it;
}

// Splits the part of the raw path after the API base into decoded segments; leading and
// doubled slashes are dropped, as the client strips them.
tl::expected<std::vector<std::string>, std::string> split_segments(std::string_view raw) {
    // "//drivers/live-locations" gives [drivers, live-locations]. Splitting happens before
    // decoding, so "a%2Fb" stays one segment "a/b".
    std::vector<std::string> segments;
    while (!raw.empty()) {
        auto slash = raw.find('/');
        std::string_view segment = raw.substr(0, slash);
        raw = slash == std::string_view::npos ? std::string_view{} : raw.substr(slash + 1);
        if (segment.empty()) continue;
        auto decoded = TRY(http::percent_decode(segment));
        segments.push_back(std::move(decoded));
    }
    return segments;
}

// Patterns split the same way without decoding, so "get-flight-info/" is the single segment
// get-flight-info.
std::vector<std::string_view> pattern_segments(std::string_view pattern) {
    std::vector<std::string_view> segments;
    while (!pattern.empty()) {
        auto slash = pattern.find('/');
        std::string_view segment = pattern.substr(0, slash);
        pattern = slash == std::string_view::npos ? std::string_view{} : pattern.substr(slash + 1);
        if (!segment.empty()) segments.push_back(segment);
    }
    return segments;
}

}  // namespace

// Each helper fixes the HTTP status; server_failure joins what and why, as in "load: disk full".
ApiError bad_request(std::string message) { return ApiError{400, std::move(message)}; }
ApiError forbidden(std::string message) { return ApiError{403, std::move(message)}; }
ApiError not_found(std::string message) { return ApiError{404, std::move(message)}; }
ApiError conflict(std::string message) { return ApiError{409, std::move(message)}; }
ApiError server_failure(std::string_view what, std::string_view why) {
    return ApiError{500, fmt::format("{}: {}", what, why)};
}

Reply ok(const nlohmann::json& body) { return http::Response::json(200, body); }

// An empty value counts as absent, so ?ownerEmail= skips the email check.
std::optional<std::string> Context::query(std::string_view key) const {
    auto value = request.query_value(key);
    if (!value || value->empty()) return std::nullopt;
    return std::string(*value);
}

const std::string& Context::param(std::string_view name) const {
    // A static empty string lets an absent parameter be returned by reference.
    static const std::string none;
    auto it = params.find(name);
    return it == params.end() ? none : it->second;
}

tl::expected<std::string, ApiError> required_string(const nlohmann::json& object, std::string_view member) {
    return member_of(object, member, [](const auto& v) { return v.is_string(); }, "a text", true)
        .map([](const nlohmann::json* value) { return value->get<std::string>(); });
}

tl::expected<std::optional<std::string>, ApiError> optional_string(const nlohmann::json& object,
                                                                  std::string_view member) {
    return member_of(object, member, [](const auto& v) { return v.is_string(); }, "a text", false)
        .map([](const nlohmann::json* value) {
            return value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
        });
}

tl::expected<double, ApiError> required_number(const nlohmann::json& object, std::string_view member) {
    return member_of(object, member, [](const auto& v) { return v.is_number(); }, "a number", true)
        .map([](const nlohmann::json* value) { return value->get<double>(); });
}

tl::expected<bool, ApiError> required_bool(const nlohmann::json& object, std::string_view member) {
    return member_of(object, member, [](const auto& v) { return v.is_boolean(); }, "true or false", true)
        .map([](const nlohmann::json* value) { return value->get<bool>(); });
}

tl::expected<std::optional<bool>, ApiError> optional_bool(const nlohmann::json& object,
                                                         std::string_view member) {
    return member_of(object, member, [](const auto& v) { return v.is_boolean(); }, "true or false", false)
        .map([](const nlohmann::json* value) {
            return value ? std::optional<bool>(value->get<bool>()) : std::nullopt;
        });
}

tl::expected<nlohmann::json, ApiError> required_object(const nlohmann::json& object, std::string_view member) {
    return member_of(object, member, [](const auto& v) { return v.is_object(); }, "an object", true)
        .map([](const nlohmann::json* value) { return *value; });
}

tl::expected<nlohmann::json, ApiError> required_array(const nlohmann::json& object, std::string_view member) {
    return member_of(object, member, [](const auto& v) { return v.is_array(); }, "a list", true)
        .map([](const nlohmann::json* value) { return *value; });
}

// A body member must be absent, null or a string equal to the uid; a number is refused even if it
// prints as the uid. Query values compare as text. Every listed path parameter must equal the uid,
// and an absent one reads as empty.
tl::expected<void, ApiError> check_tenant(const Context& context, const Tenant& tenant) {
    const std::string& uid = context.principal.uid;
    auto refuse = [](std::string_view member) {
        return tl::unexpected(
            forbidden(fmt::format("\"{}\" names another account than the one signed in", member)));
    };
    for (std::string_view member : tenant.members) {
        if (context.body.is_object()) {
            auto it = context.body.find(member);
            if (it != context.body.end() && !it->is_null() && (!it->is_string() || *it != uid)) {
                return refuse(member);
            }
        }
        if (auto value = context.query(member); value && *value != uid) return refuse(member);
    }
    for (std::string_view name : tenant.path_params) {
        if (context.param(name) != uid) return refuse(name);
    }
    return {};
}

Api::Api(Services& services, std::vector<Endpoint> endpoints)
    : services_(services), endpoints_(std::move(endpoints)) {}

std::string Api::base() const { return fmt::format("/{}/us-central1/api/", services_.project_id); }

// A pattern needs the same segment count. A piece of at least one character between braces
// captures its segment, while "{}" matches literally. A path that matches only under another
// method sets path_known, which turns a later 404 into 405.
Api::Match Api::match(std::string_view method, const std::vector<std::string>& segments) const {
    Match result;
    for (const auto& endpoint : endpoints_) {
        auto pattern = pattern_segments(endpoint.pattern);
        if (pattern.size() != segments.size()) continue;
        std::map<std::string, std::string, std::less<>> params;
        bool matches = true;
        for (std::size_t i = 0; i < pattern.size() && matches; ++i) {
            std::string_view piece = pattern[i];
            if (piece.size() > 2 && piece.front() == '{' && piece.back() == '}') {
                params.emplace(std::string(piece.substr(1, piece.size() - 2)), segments[i]);
            } else {
                matches = piece == segments[i];
            }
        }
        if (!matches) continue;
        if (endpoint.method != method) {
            result.path_known = true;
            continue;
        }
        // A literal segment beats a parameter: the first literal match in table order wins, so
        // tables list "reservations/search" before "reservations/{id}".
        result.endpoint = &endpoint;
        result.params = std::move(params);
        return result;
    }
    return result;
}

void Api::handle(const std::shared_ptr<http::Exchange>& exchange) const {
    const http::Request& request = exchange->request();
    auto respond_error = [&](const ApiError& error) { exchange->respond(error_response(error)); };

    const std::string prefix = base();
    // The raw path is compared before decoding, so the prefix must match literally.
    if (request.raw_path.compare(0, prefix.size(), prefix) != 0) {
        respond_error(not_found("No such endpoint"));
        return;
    }
    auto segments = split_segments(std::string_view(request.raw_path).substr(prefix.size()));
    if (!segments) {
        respond_error(bad_request(segments.error()));
        return;
    }
    // Authentication comes before matching, so an unknown path without a token gets 401, not 404.
    auto header = request.header("Authorization");
    if (!header) {
        respond_error(ApiError{401, "Sign in first: the request has no ID token"});
        return;
    }
    auto token = auth::token_from_authorization(*header, "Bearer");
    if (!token) {
        respond_error(ApiError{401, "Sign in first: the Authorization header is not \"Bearer <ID token>\""});
        return;
    }
    auto principal = services_.tokens.verify_id_token(*token);
    if (!principal) {
        respond_error(ApiError{401, fmt::format("Sign in again: {}", auth::describe(principal.error()))});
        return;
    }
    auto found = match(request.method, *segments);
    if (!found.endpoint) {
        std::string path = fmt::format("{}", fmt::join(*segments, "/"));
        respond_error(found.path_known
                          ? ApiError{405, fmt::format("{} is not allowed on {}", request.method, path)}
                          : not_found(fmt::format("No such endpoint: {} {}", request.method, path)));
        return;
    }
    nlohmann::json body = nlohmann::json::object();
    // Bodies of GET and HEAD are ignored. An empty body stays an empty object, so optional readers
    // find nothing.
    if (!request.body.empty() && request.method != "GET" && request.method != "HEAD") {
        body = http::parse_json_body(request.body);
        if (body.is_discarded()) {
            respond_error(bad_request("The request body is not valid JSON"));
            return;
        }
    }
    Context context{request, std::move(*principal), std::move(found.params), std::move(body), services_};
    // JSON type errors thrown in the tenant check or the handler, such as get<std::string> on a
    // number, become 400 rather than escaping.
    Reply reply = [&]() -> Reply {
        try {
            // Runs the tenant check inside the try, so its refusal returns through the same error
            // path as the handler's.
            TRY(check_tenant(context, found.endpoint->tenant));
            return found.endpoint->handler(context);
        } catch (const nlohmann::json::exception& failure) {
            return tl::unexpected(bad_request(fmt::format("The request has a value of the wrong type ({})",
                                                          failure.what())));
        }
    }();
    if (!reply) {
        respond_error(reply.error());
        return;
    }
    exchange->respond(std::move(*reply));
}

}  // namespace lc::api
