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

struct Endpoint {
    std::string method;   // "GET", "POST", ...
    std::string pattern;  // relative to the API base, e.g. "reservations/{id}/cancel"
    EndpointHandler handler;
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
// name the signed-in account; otherwise 403.
tl::expected<void, ApiError> check_tenant(const Context& context,
                                          const std::vector<std::string_view>& members,
                                          const std::vector<std::string_view>& path_params = {});
// The members that name a tenant in the company API's requests.
inline const std::vector<std::string_view> tenant_members = {
    "user", "resOwnerUid", "userReservationTenantUid", "uid", "ownerUid", "adminUid"};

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
