/*
 * Builds a company's live-location list by joining three reads: the tenant's linked users filtered
 * to drivers, each driver's single position document, and the tenant's reservations whose trip
 * status is a working state. position_write is the writer of position documents and
 * stored_position the reader, so their field names must stay in step. A position is fresh only
 * when sharing is on and it is at most stale_after old. Freshness decides the status, the sharing
 * flag and the marker colour.
 */
#include "api/drivers/live_locations.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <map>

#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "firestore/value.hpp"

namespace lc::api::drivers {

namespace {

using nlohmann::json;
namespace r = reservations;

// Trip states in which the driver is working a job (the trip status documents' names).
constexpr std::array<std::string_view, 3> working_trip_states = {"on the way", "on location",
                                                                 "picked up"};

// Spaces and tabs are trimmed and ASCII lowered before comparing, so " Driver " counts and
// "dispatcher" does not. An all-blank role becomes empty.
bool is_driver(const json& linked) {
    std::string role = r::lower_ascii(r::text_member(linked, "role"));
    const auto first = role.find_first_not_of(" \t");
    const auto last = role.find_last_not_of(" \t");
    // When the role is blank, first is npos, so the substr arithmetic with last is skipped.
    role = first == std::string::npos ? "" : role.substr(first, last - first + 1);
    return role == "driver";
}

std::optional<ReportedPosition> stored_position(const firestore::Engine& engine,
                                                std::string_view driver_uid) {
    // Applies the same uid rule as the test hook, so a malformed uid taken from linked-users reads
    // as no position instead of reaching another path.
    if (driver_uid.empty() || driver_uid.find('/') != std::string_view::npos) return std::nullopt;
    auto document = engine.get(fmt::format("{}/{}", positions_collection, driver_uid));
    if (!document) return std::nullopt;
    const json record = r::plain_record(*document);
    const auto lat = record.find("lat");
    const auto lng = record.find("lng");
    // A record without numeric lat and lng is treated as never reported, which gives the driver
    // the missing status.
    if (lat == record.end() || lng == record.end() || !lat->is_number() || !lng->is_number())
        return std::nullopt;
    ReportedPosition position;
    position.lat = lat->get<double>();
    position.lng = lng->get<double>();
    if (!std::isfinite(position.lat) || !std::isfinite(position.lng)) return std::nullopt;
    // A record without a time reads as 0, which is stale against any real now.
    position.at_millis = record.value("updatedAtMillis", std::int64_t{0});
    // An absent sharing flag defaults to on, as in the writer's default.
    position.sharing = record.value("sharing", true);
    position.address = r::text_member(record, "formattedAddress");
    return position;
}

// Each driver's reservation of this company that is under way, by driver uid.
std::map<std::string, json> active_jobs(const firestore::Engine& engine,
                                        std::string_view tenant_uid) {
    // Maps status document ids to display names, but only for statuses whose lowered name is a
    // working state. For example, "Picked up" maps st-picked to "Picked up", while "Dropped off"
    // stays out.
    std::map<std::string, std::string> working_states;  // status id -> name
    for (const auto& status : r::load_collection(engine, "statuses")) {
        const std::string name = r::text_member(status, "name");
        for (auto state : working_trip_states) {
            if (r::lower_ascii(name) == state) working_states[status.at("id")] = name;
        }
    }
    std::map<std::string, json> jobs;
    // With no working status, no reservation can be under way, so the reservation scan is skipped.
    if (working_states.empty()) return jobs;
    for (const auto* document : r::reservation_documents(engine, tenant_uid)) {
        const json reservation = r::plain_record(*document);
        // A reservation's tripStatus holds a status id. Ids missing from the map, such as finished
        // trips, are skipped.
        const auto state = working_states.find(r::text_member(reservation, "tripStatus"));
        if (state == working_states.end()) continue;
        const auto driver = reservation.find("assignedDriver");
        if (driver == reservation.end() || !driver->is_object()) continue;
        const std::string driver_uid = r::text_member(*driver, "uid");
        if (driver_uid.empty()) continue;
        const auto profile = reservation.find("companyProfile");
        json job = {{"id", reservation.at("id")},
                    {"readableId", reservation.value("readableId", json())},
                    {"tripStatus", state->first},
                    {"tripStatusLabel", state->second},
                    {"companyProfileName", profile != reservation.end() && profile->is_object()
                                               ? profile->value("name", json())
                                               : json()},
                    {"pu", reservation.value("pu", json())},
                    {"waypoints", reservation.value("waypoints", json::array())},
                    {"do", reservation.value("do", json())}};
        // emplace keeps the first job found for a driver; a later one for the same uid does not
        // replace it.
        jobs.emplace(driver_uid, std::move(job));
    }
    return jobs;
}

// Free drivers are green; on the way to a pickup yellow; with a passenger on board orange.
std::string marker_colour(const json& job) {
    // A null job means the driver has no trip under way.
    if (job.is_null()) return "green";
    // The label is lowered, so any casing of the picked-up status gives orange; the other working
    // states give yellow.
    return r::lower_ascii(job.value("tripStatusLabel", "")) == "picked up" ? "orange" : "yellow";
}

}  // namespace

firestore::Write position_write(std::string_view driver_uid, const ReportedPosition& position) {
    json record = {{"lat", position.lat},
                   {"lng", position.lng},
                   {"updatedAtMillis", position.at_millis},
                   {"sharing", position.sharing}};
    // An empty address is left out of the record, and the reader then gets an empty text back.
    if (!position.address.empty()) record["formattedAddress"] = position.address;
    return firestore::set_write(fmt::format("{}/{}", positions_collection, driver_uid),
                                firestore::plain_to_fields(record));
}

json live_locations(const firestore::Engine& engine, std::string_view tenant_uid,
                    std::int64_t now_millis) {
    const auto jobs = active_jobs(engine, tenant_uid);
    // The 10-minute threshold becomes 600000 ms.
    const std::int64_t stale_millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(stale_after).count();
    json drivers = json::array();
    for (const auto& linked :
         r::load_collection(engine, fmt::format("users/{}/linked-users", tenant_uid))) {
        if (!is_driver(linked)) continue;
        std::string uid = r::text_member(linked, "uid");
        // Falls back to the linked-user document id when the record carries no uid.
        if (uid.empty()) uid = linked.at("id").get<std::string>();
        json entry = {{"uid", uid},
                      {"email", linked.value("email", json())},
                      {"displayName", linked.value("displayName", linked.value("name", json()))}};
        const auto job = jobs.find(uid);
        const json active = job == jobs.end() ? json() : job->second;
        const auto position = stored_position(engine, uid);
        // Without a stored position, the entry gets no position, time or markerColor: only status
        // missing and sharing false.
        if (!position) {
            entry.update(
                {{"liveLocationStatus", "missing"}, {"sharing", false}, {"activeJob", active}});
            drivers.push_back(std::move(entry));
            continue;
        }
        // A report 11 minutes old gives 660000 > 600000 and is stale; a 2-minute-old one is fresh.
        // A driver with sharing off is stale at any age. A time ahead of now gives a negative
        // difference and counts as fresh.
        const bool fresh = position->sharing && now_millis - position->at_millis <= stale_millis;
        entry.update({{"liveLocationStatus", fresh ? "sharing" : "stale"},
                      {"sharing", fresh},
                      {"position", {{"lat", position->lat}, {"lng", position->lng}}},
                      {"updatedAtMillis", position->at_millis},
                      {"markerColor", fresh ? marker_colour(active) : "red"},
                      {"activeJob", active}});
        if (!position->address.empty()) entry["formattedAddress"] = position->address;
        drivers.push_back(std::move(entry));
    }
    return drivers;
}

}  // namespace lc::api::drivers
