// Test-only routes under /__tovra/test/ that do what other platform clients do (a driver
// answering an offer or confirming an assignment, a trip event) and switch failure scenarios.
// They exist only under `serve --test-hooks`; routes and bodies are in README.md.
#include <fmt/format.h>

#include "api/dispatch/desk.hpp"
#include "api/dispatch/endpoints.hpp"
#include "api/dispatch/test_state.hpp"
#include "api/dispatch/tlc_checks.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/test_hook_route.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::dispatch {

namespace {

using nlohmann::json;
namespace r = reservations;

// The shared route shape of every test hook.
void add_hook(Services& services, const char* method, const std::string& path, TestHook hook) {
    add_test_hook(services, method, path, std::move(hook));
}

// A tenant containing a slash is refused so that it stays one path segment; errors from Desk::open
// pass through unchanged.
tl::expected<Desk, ApiError> desk_of(const json& body, Services& services) {
    auto tenant = TRY(required_string(body, "tenantUid"));
    auto reservation = TRY(required_string(body, "reservationId"));
    firestore::Engine& engine = services.engine();
    if (tenant.find('/') != std::string::npos)
        return tl::unexpected(bad_request("Malformed tenantUid"));
    return Desk::open(engine, tenant, reservation);
}

// The driver of an offer, as timelines and `assignedDriver` name people.
json driver_of(const json& offer) {
    // Copies only the members the offer has, so a driver without an e-mail gets no email key
    // rather than a null.
    json driver = json::object();
    for (const char* member : {"uid", "displayName", "name", "firstName", "lastname", "lastName",
                               "email", "phone", "phones", "code", "role"}) {
        if (offer.contains(member)) driver[member] = offer[member];
    }
    return driver;
}

// A driver accepts or declines an offer: {tenantUid, reservationId, offerId, answer}.
tl::expected<json, ApiError> answer_offer(const json& body, Services& services) {
    auto desk = TRY(desk_of(body, services));
    auto offer_id = TRY(required_string(body, "offerId"));
    auto answer = TRY(required_string(body, "answer"));
    if (answer != "accept" && answer != "decline")
        return tl::unexpected(bad_request("\"answer\" must be \"accept\" or \"decline\""));
    // The driver application names its offer by the offer's id; tests may name the driver the
    // way the dispatch dialog keys its candidates (uid, user uid, e-mail or code).
    auto index = desk.find_offer({{"id", offer_id},
                                  {"uid", offer_id},
                                  {"userUid", offer_id},
                                  {"code", offer_id},
                                  {"email", offer_id}});
    if (!index) return tl::unexpected(not_found("The reservation has no such offer"));
    // This is a copy taken before move_offer changes the desk's offers, so driver_of reads the
    // record as it stood.
    const json offer = desk.offers()[*index];
    // Status is compared by its label, not its id; only an offer labelled "Offered" can be
    // answered, and anything else, such as an offer already Accepted, gets a 409 naming its state.
    const std::string state = desk.statuses().label(offer.value("status", json()));
    if (state != "Offered")
        return tl::unexpected(
            ApiError{409, fmt::format("The offer is {}, not open to an answer", state)});
    const auto now = r::now_seconds();
    // The driver named in the new timeline entry comes from the offer itself, so the actor
    // recorded is the offered driver.
    desk.move_offer(*index, answer == "accept" ? "Accepted" : "Declined", driver_of(offer), now);
    // A failed commit returns its error instead of the desk's answer.
    TRY(desk.commit(now));
    return desk.answer();
}

// The pre-assigned driver confirms and becomes the assigned driver: {tenantUid, reservationId}.
tl::expected<json, ApiError> confirm_assignment(const json& body, Services& services) {
    auto desk = TRY(desk_of(body, services));
    std::optional<std::size_t> chosen;
    // Scans every offer and keeps the last one labelled "Pre assigned", so when two offers carry
    // that label the later index is confirmed.
    for (std::size_t i = 0; i < desk.offers().size(); ++i) {
        if (desk.statuses().label(desk.offers()[i].value("status", json())) == "Pre assigned")
            chosen = i;
    }
    if (!chosen) return tl::unexpected(ApiError{409, "The reservation has no pre-assigned driver"});
    const json offer = desk.offers()[*chosen];
    const auto now = r::now_seconds();
    // The same driver record goes into the offer's timeline and into assignedDriver, which keeps
    // the two in step.
    const json driver = driver_of(offer);
    desk.move_offer(*chosen, "Assigned", driver, now);
    // driverStatus stores the status id looked up for "Assigned", while offers are moved by label.
    desk.set("driverStatus", desk.statuses().id("Assigned"));
    desk.set("assignedDriver", driver);
    // The snapshot records what the offer carries. Licence and plate are normalized the way
    // tlc_preflight normalizes them. The official name comes from the offer's recorded
    // verification and is null when there is none. Vehicle id and plate are null when
    // requestedVehicle is not an object, as with the empty string offer_document stores. The base
    // number comes from the reservation's dispatching-base snapshot.
    if (desk.is_tlc_trip()) {
        const json vehicle = offer.value("requestedVehicle", json());
        const json verification = offer.value("tlcPreAssignmentVerification", json::object());
        desk.set("tlcAssignmentSnapshot",
                 {{"assignmentMode", "offer"},
                  {"driverUid", offer.value("uid", json())},
                  {"driverTlcLicenseNumber", standins::tlc::normalized_licence(licence_of(offer))},
                  {"officialDriverName", verification.value("officialDriverName", json())},
                  {"vehicleId", vehicle.is_object() ? vehicle.value("id", json()) : json()},
                  {"vehiclePlate", vehicle.is_object()
                                       ? json(standins::tlc::normalized_plate(plate_of(vehicle)))
                                       : json()},
                  {"baseNumber", desk.reservation()["dispatchingBaseSnapshot"].value(
                                     "baseLicenseNumber", json())},
                  {"checkedAt", now}});
    }
    TRY(desk.commit(now));
    return desk.answer();
}

// A trip event from the driver application: {tenantUid, reservationId, log: {...}}.
tl::expected<json, ApiError> add_job_log(const json& body, Services& services) {
    auto desk = TRY(desk_of(body, services));
    auto log = TRY(required_object(body, "log"));
    json record = log;
    // The log's own id is dropped; the document is named by a fresh id, which is also what the
    // hook answers.
    record.erase("id");
    // A missing or non-numeric unixTimestamp becomes the current time, and createdAt always equals
    // it.
    if (!record.contains("unixTimestamp") || !record["unixTimestamp"].is_number())
        record["unixTimestamp"] = r::now_seconds();
    const auto at = record["unixTimestamp"].get<std::int64_t>();
    record["createdAt"] = at;
    const std::string id = new_document_id();
    std::vector<firestore::Write> writes;
    writes.push_back(firestore::set_write(
        fmt::format("{}/job-logs/{}", r::reservation_path(desk.uid(), desk.id()), id),
        r::reservation_fields(record)));
    // Written directly to the engine as the server, without the desk and its offers notice; a
    // failed commit is reported as a 500.
    auto committed = services.engine().commit(std::move(writes), firestore::Caller::server_side());
    if (!committed) return tl::unexpected(ApiError{500, committed.error().message});
    return json{{"id", id}};
}

// The platform emits a notification: {tenantUid, id, notification: {plain members}}.
tl::expected<json, ApiError> emit_notification(const json& body, Services& services) {
    auto tenant = TRY(required_string(body, "tenantUid"));
    auto id = TRY(required_string(body, "id"));
    const auto notification = body.find("notification");
    if (notification == body.end() || !notification->is_object())
        return tl::unexpected(bad_request("\"notification\" must be an object"));
    const std::string path = fmt::format("users/{}/notifications/{}", tenant, id);
    // The tenant and id are checked only after they are joined: a slash in either adds segments,
    // so a tenant of "a/b" gives five segments and is refused.
    if (!firestore::is_document_path(path) || firestore::path_segments(path).size() != 4)
        return tl::unexpected(bad_request("Malformed tenantUid or id"));
    firestore::Engine& engine = services.engine();
    auto committed =
        engine.commit({firestore::set_write(path, firestore::plain_to_fields(*notification))},
                      firestore::Caller::server_side());
    // Here a failed commit is reported as a 400, not a 500.
    if (!committed) return tl::unexpected(bad_request(committed.error().message));
    return json{{"path", path}};
}

// These are the exact strings the dispatch-failures hook accepts as a path; entries with {id} are
// compared literally, braces included, so a failure is armed under the route pattern, not under a
// concrete URL.
const std::vector<std::string> failable_patterns = {"reservations/offers/send",
                                                    "reservations/offers/communities/send",
                                                    "reservations/direct-assignation/send",
                                                    "reservations/offers/update-terms",
                                                    "reservations/offers/assign-driver",
                                                    "reservations/offers/delete",
                                                    "reservations/assignation/revoke",
                                                    "reservations/{id}/tlc-assignment-preflight",
                                                    "reservations/{id}/flash-assignment/preflight",
                                                    "reservations/{id}/flash-assignment"};

}  // namespace

void register_test_hooks(Services& services) {
    // One state object is made per registration, handed to Services for the endpoints to find and
    // captured by the three lambdas below, so a change made through a hook is seen by the
    // endpoints.
    auto state = std::make_shared<DispatchTestState>();
    services.provide(state);
    add_hook(services, "POST", "offers/answer", answer_offer);
    add_hook(services, "POST", "offers/confirm", confirm_assignment);
    add_hook(services, "POST", "job-logs", add_job_log);
    add_hook(services, "POST", "notifications", emit_notification);
    // Arms a failure: {path, status (500), message, times (1)}.
    add_hook(services, "POST", "dispatch-failures",
             [state](const json& body, Services&) -> tl::expected<json, ApiError> {
                 auto path = TRY(required_string(body, "path"));
                 if (std::find(failable_patterns.begin(), failable_patterns.end(), path) ==
                     failable_patterns.end())
                     return tl::unexpected(
                         bad_request(fmt::format("\"{}\" is not a dispatch endpoint", path)));
                 ArmedFailure failure;
                 // The defaults are status 500, the stock message and one failing call; arming the
                 // same path again replaces its earlier failure, including its remaining count.
                 failure.status = body.value("status", 500);
                 failure.message = body.value(
                     "message", std::string("The dispatch service failed (test scenario)."));
                 failure.remaining = body.value("times", 1);
                 // For example, status 302 or times 0 is refused and nothing is armed.
                 if (failure.status < 400 || failure.status > 599 || failure.remaining < 1)
                     return tl::unexpected(
                         bad_request("\"status\" must be 400-599 and \"times\" at least 1"));
                 state->failures[path] = failure;
                 return json{{"armed", path}};
             });
    add_hook(services, "DELETE", "dispatch-failures",
             [state](const json&, Services&) -> tl::expected<json, ApiError> {
                 // Clears the failures of all paths in one call, whatever the body holds.
                 state->failures.clear();
                 return json{{"cleared", true}};
             });
    // {officialSourceAvailable: bool}
    add_hook(services, "POST", "tlc-registry",
             [state](const json& body, Services&) -> tl::expected<json, ApiError> {
                 auto available = TRY(required_bool(body, "officialSourceAvailable"));
                 // Sets the official-source switch; when the endpoints pass false into
                 // tlc_preflight, a live check answers "unavailable".
                 state->official_source_available = available;
                 return json{{"officialSourceAvailable", available}};
             });
}

}  // namespace lc::api::dispatch
