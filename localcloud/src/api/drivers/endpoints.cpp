/*
 * Serves the company's view of its drivers' positions, and a test hook that writes one driver's
 * position. The GET handler relies on the framework's ownerUid check and adds its own
 * case-insensitive ownerEmail check. It then passes the signed-in uid and the current time to
 * live_locations. The hook validates the posted body field by field, builds a ReportedPosition and
 * commits it as a server-side write. Both paths meet in the same position collection.
 */
#include "api/drivers/endpoints.hpp"

#include <cmath>

#include "api/activity/notifications.hpp"
#include "api/drivers/live_locations.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/test_hook_route.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::drivers {

namespace {

using nlohmann::json;

Reply live_locations_of_company(Context& context) {
    // The frame has checked ownerUid; the e-mail must name the same account.
    if (auto email = context.query("ownerEmail");
        email &&
        reservations::lower_ascii(*email) != reservations::lower_ascii(context.principal.email)) {
        return tl::unexpected(
            forbidden("\"ownerEmail\" names another account than the one signed in"));
    }
    firestore::Engine& engine = context.services.engine();
    // The clock is read here, so live_locations judges staleness only against the now it is given.
    return ok({{"drivers", live_locations(engine, context.principal.uid, activity::now_millis())}});
}

tl::expected<json, ApiError> report_position(const json& body, Services& services) {
    auto driver = TRY(required_string(body, "driverUid"));
    // An empty uid, or one with a slash, would not name a single document in the positions
    // collection; "../x" is refused here.
    if (driver.empty() || driver.find('/') != std::string::npos)
        return tl::unexpected(bad_request("Malformed driverUid"));
    auto lat = TRY(required_number(body, "lat"));
    auto lng = TRY(required_number(body, "lng"));
    // isfinite comes first because NaN fails both abs comparisons and would otherwise pass. For
    // example, lat 91 or lng -180.5 is refused.
    if (!std::isfinite(lat) || !std::isfinite(lng) || std::abs(lat) > 90 || std::abs(lng) > 180)
        return tl::unexpected(bad_request("\"lat\" and \"lng\" must be a position on Earth"));
    auto sharing = TRY(optional_bool(body, "sharing"));
    auto address = TRY(optional_string(body, "formattedAddress"));
    // sharing defaults to true and the time to now. A missing address becomes empty, which
    // position_write then leaves out of the record.
    ReportedPosition position{lat, lng, activity::now_millis(), sharing.value_or(true),
                              address.value_or("")};
    if (auto at = body.find("updatedAtMillis"); at != body.end()) {
        // A fraction or a string such as "soon" is refused rather than converted.
        if (!at->is_number_integer())
            return tl::unexpected(bad_request("\"updatedAtMillis\" must be whole milliseconds"));
        position.at_millis = at->get<std::int64_t>();
    }
    firestore::Engine& engine = services.engine();
    auto committed =
        engine.commit({position_write(driver, position)}, firestore::Caller::server_side());
    // A failed commit is answered as 400, carrying the engine's message.
    if (!committed) return tl::unexpected(bad_request(committed.error().message));
    return json{{"driverUid", driver}, {"updatedAtMillis", position.at_millis}};
}

}  // namespace

std::vector<Endpoint> endpoints() {
    return {{"GET", "drivers/live-locations", live_locations_of_company}};
}

void register_test_hooks(Services& services) {
    add_test_hook(services, "POST", "driver-positions", report_position);
}

}  // namespace lc::api::drivers
