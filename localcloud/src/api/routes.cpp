/*
 * Builds the company API by concatenating every subsystem's endpoint table into one Api object,
 * and routes all methods under its base path to it. register_routes starts the reservations list
 * index first; if that fails it returns the error before any route is added. It then starts notice
 * pruning and record-change watching on the shared engine. Test-only routes are registered only
 * when the services enable test hooks.
 */
#include "api/routes.hpp"

#include <memory>

#include "api/activity/notifications.hpp"
#include "api/activity/record_notices.hpp"
#include "api/commercial/endpoints.hpp"
#include "api/core/whoami.hpp"
#include "api/dispatch/endpoints.hpp"
#include "api/drivers/endpoints.hpp"
#include "api/flights/endpoints.hpp"
#include "api/framework.hpp"
#include "api/lookups/endpoints.hpp"
#include "api/partners/endpoints.hpp"
#include "api/payments/endpoints.hpp"
#include "api/profiles/endpoints.hpp"
#include "api/reports/endpoints.hpp"
#include "api/reports/tlc_submissions.hpp"
#include "api/reservations/change_notices.hpp"
#include "api/reservations/endpoints.hpp"
#include "api/reservations/list_index.hpp"
#include "api/resources/resources.hpp"
#include "services.hpp"

namespace lc::api {

// Every subsystem's endpoint table, in one place.
std::vector<Endpoint> all_endpoints() {
    std::vector<Endpoint> endpoints;
    // Each entry is a function that builds its table on demand. Tables are appended in this order,
    // which is the order the Api receives its endpoints.
    for (auto table : {core::endpoints, resources::endpoints, reservations::endpoints,
                        dispatch::endpoints, reports::endpoints, reports::tlc_submission_endpoints,
                        payments::endpoints,
                        flights::endpoints, lookups::endpoints, partners::endpoints,
                        drivers::endpoints, commercial::endpoints, profiles::endpoints}) {
        // Endpoints are moved out of each temporary table rather than copied.
        auto more = table();
        endpoints.insert(endpoints.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
    }
    return endpoints;
}

tl::expected<void, std::string> register_routes(Services& services) {
    // Attached before any commit, so the reservations list stays in step from the start.
    if (auto index = reservations::list_index(services, services.engine()); !index)
        return tl::unexpected("The reservations list index could not start: " + index.error());
    // The route lambda holds the shared pointer, so the Api lives as long as the router keeps the
    // route.
    auto api = std::make_shared<Api>(services, all_endpoints());
    // Method "*" and the trailing wildcard send every method and path under the base to the one
    // Api, which does its own matching.
    services.router.add("*", api->base() + "*",
                        [api](std::shared_ptr<http::Exchange> exchange) { api->handle(exchange); });
    // Pruning runs on the router's executor with the configured retention, so it shares the
    // handlers' thread.
    reservations::start_notice_pruning(services.router.executor(), services.engine(),
                                       services.notice_retention, services.log);
    activity::watch_record_changes(services, services.engine());
    // Each subsystem adds its own test routes; nothing under the test prefix exists otherwise.
    if (services.test_hooks) {
        dispatch::register_test_hooks(services);
        partners::register_test_hooks(services);
        drivers::register_test_hooks(services);
        activity::register_test_hooks(services);
        commercial::register_test_hooks(services);
    }
    return {};
}

}  // namespace lc::api
