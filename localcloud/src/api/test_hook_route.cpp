/*
 * Registers one route under the test prefix that reads the body as a JSON object, passes it with
 * the services to the hook, and answers 200 with the hook's JSON or the hook's own status and
 * message.
 */
#include "api/test_hook_route.hpp"

#include "services.hpp"

namespace lc::api {

void add_test_hook(Services& services, const char* method, const std::string& path, TestHook hook) {
    // The lambda keeps a reference to services, so the services must outlive the router's routes.
    services.router.add(
        method, "/__tovra/test/" + path,
        [&services, hook = std::move(hook)](std::shared_ptr<http::Exchange> exchange) {
            nlohmann::json body = nlohmann::json::object();
            // An empty body becomes {}. Parsing without exceptions yields a discarded value on bad
            // JSON, which fails the object check and answers 400.
            if (!exchange->request().body.empty()) {
                body = nlohmann::json::parse(exchange->request().body, nullptr, false);
                if (!body.is_object()) {
                    exchange->respond(http::Response::error(400, "The body must be a JSON object"));
                    return;
                }
            }
            tl::expected<nlohmann::json, ApiError> answer =
                [&]() -> tl::expected<nlohmann::json, ApiError> {
                // JSON errors thrown inside a hook, such as reading a member as the wrong type,
                // become a 400 carrying the library's message.
                try {
                    return hook(body, services);
                } catch (const nlohmann::json::exception& failure) {
                    return tl::unexpected(bad_request(failure.what()));
                }
            }();
            exchange->respond(
                answer ? http::Response::json(200, *answer)
                       : http::Response::error(answer.error().status, answer.error().message));
        });
}

}  // namespace lc::api
