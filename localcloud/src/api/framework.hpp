#pragma once
// The company API's frame: every request under /{project}/us-central1/api/ is authenticated by
// its bearer ID token, its JSON body parsed, and routed through a table of endpoints that each
// subsystem (src/api/<subsystem>/) contributes. Errors answer JSON {"message"}.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "auth/tokens.hpp"
#include "http/http.hpp"

namespace lc {
struct Services;
}

namespace lc::api {

struct ApiError {
    int status = 400;
    std::string message;
    nlohmann::json extra = nlohmann::json::object();  // more members of the error body
};

ApiError bad_request(std::string message);
ApiError forbidden(std::string message);
ApiError not_found(std::string message);
ApiError conflict(std::string message);  // 409
// 500 "<what>: <why>", e.g. "Unable to save the reservation: disk full".
ApiError server_failure(std::string_view what, std::string_view why);

// One authenticated request, as an endpoint sees it.
struct Context {
    const http::Request& request;
    auth::Principal principal;
    std::map<std::string, std::string, std::less<>> params;  // from "{name}" path segments
    nlohmann::json body;  // the parsed JSON body; an empty object when none was sent
    Services& services;

    // The first value of a query parameter; absent and empty read alike.
    std::optional<std::string> query(std::string_view key) const;
    const std::string& param(std::string_view name) const;
};

using Reply = tl::expected<http::Response, ApiError>;
using EndpointHandler = std::function<Reply(Context&)>;

// The parts of a request that name its tenant. The frame checks them before the handler runs
// and refuses (403) a request whose tenant is another account, so no handler repeats the check.
struct Tenant {
    // Body or query members that, when present, must be the signed-in uid.
    std::vector<std::string_view> members = {
        "user", "resOwnerUid", "userReservationTenantUid", "uid", "ownerUid", "adminUid"};
    // Path parameters ("{uid}") that must always be the signed-in uid.
    std::vector<std::string_view> path_params = {};

    // The usual members plus a path parameter naming the tenant.
    static Tenant with_path(std::string_view param) { return Tenant{.path_params = {param}}; }
    // Only a path parameter names the tenant.
    static Tenant path_only(std::string_view param) { return Tenant{{}, {param}}; }
    // Nothing in the request names a tenant (the caller's own account, or the operator's reads).
    static Tenant none() { return Tenant{{}, {}}; }
};

struct Endpoint {
    std::string method;   // "GET", "POST", ...
    std::string pattern;  // relative to the API base, e.g. "reservations/{id}/cancel"
    EndpointHandler handler;
    Tenant tenant = {};  // the usual tenant members unless the table says otherwise
};

Reply ok(const nlohmann::json& body);

// Members of a JSON object, checked with messages a person can act on
// ("\"email\" is missing", "\"count\" must be a number").
tl::expected<std::string, ApiError> required_string(const nlohmann::json& object, std::string_view member);
tl::expected<std::optional<std::string>, ApiError> optional_string(const nlohmann::json& object,
                                                                  std::string_view member);
tl::expected<double, ApiError> required_number(const nlohmann::json& object, std::string_view member);
tl::expected<bool, ApiError> required_bool(const nlohmann::json& object, std::string_view member);
tl::expected<std::optional<bool>, ApiError> optional_bool(const nlohmann::json& object,
                                                         std::string_view member);
tl::expected<nlohmann::json, ApiError> required_object(const nlohmann::json& object, std::string_view member);
tl::expected<nlohmann::json, ApiError> required_array(const nlohmann::json& object, std::string_view member);

// Every tenant member present in the body or the query (and every listed path parameter) must
// name the signed-in account; otherwise 403. The frame calls it for every endpoint.
tl::expected<void, ApiError> check_tenant(const Context& context, const Tenant& tenant);

class Api {
public:
    Api(Services& services, std::vector<Endpoint> endpoints);
    // Answers one request whose path starts with base() (also usable in-process by tests).
    void handle(const std::shared_ptr<http::Exchange>& exchange) const;
    // "/{project}/us-central1/api/"
    std::string base() const;

private:
    struct Match {
        const Endpoint* endpoint = nullptr;
        std::map<std::string, std::string, std::less<>> params;
        bool path_known = false;  // some endpoint has this path with another method
    };
    Match match(std::string_view method, const std::vector<std::string>& segments) const;

    Services& services_;
    std::vector<Endpoint> endpoints_;
};

}  // namespace lc::api
