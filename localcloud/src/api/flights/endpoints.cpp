/*
 * Exposes the flight lookup. After the tenant check, it reads flightNumber and the optional
 * departuretime. It then passes both, with the current time, to live_status over the fixture
 * schedule.
 */
#include "api/flights/endpoints.hpp"

#include <charconv>

#include "api/flights/live_status.hpp"
#include "api/reservations/tenant_data.hpp"

namespace lc::api::flights {

namespace {

Reply flight_info(Context& context) {
    if (auto tenant = check_tenant(context, Tenant{}); !tenant)
        return tl::unexpected(tenant.error());
    const auto code = context.query("flightNumber");
    if (!code) return tl::unexpected(bad_request("\"flightNumber\" is missing"));
    const auto when = context.query("departuretime");
    std::int64_t departure = 0;
    if (when) {
        // from_chars must consume the whole text and yield a positive value, so "12x", "0" and
        // "-5" are all refused.
        auto [end, error] = std::from_chars(when->data(), when->data() + when->size(), departure);
        if (error != std::errc() || end != when->data() + when->size() || departure <= 0)
            return tl::unexpected(
                bad_request("\"departuretime\" must be the departure in Unix seconds"));
    }
    const std::int64_t now = reservations::now_seconds();
    // Without departuretime, the current time stands for the departure day.
    auto live = live_status(standins::flights::FlightFixture::fixture(), *code,
                            when ? departure : now, now);
    // A code or day that cannot be found becomes 404 with live_status's message.
    if (!live) return tl::unexpected(not_found(live.error()));
    return ok({{"flight", *live}});
}

}  // namespace

std::vector<Endpoint> endpoints() {
    return {{"GET", "get-flight-info/", flight_info}};
}

}  // namespace lc::api::flights
