/*
 * Builds a company's TLC trip list. seconds_range reads and checks the request's from and to.
 * tlc_trips runs one indexed range query over the company's reservations by day and skips those
 * whose status name is cancelled. For each remaining reservation it loads the offers and job-logs
 * subcollections and attaches reportTlcRow computed from them. The StatusNames map from
 * status_names is needed by both the cancelled check and assigned_offer, so it is built before
 * tlc_trips runs. report_zone picks the zone named in the company profile and falls back to UTC.
 */
#include "api/reports/tlc_trips.hpp"

#include <fmt/format.h>

#include <charconv>
#include <optional>

#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "firestore/query.hpp"
#include "text.hpp"
#include "time/zone_clock.hpp"
#include "try.hpp"

namespace lc::api::reports {

using nlohmann::json;

namespace {

// Rejects missing text, negatives, values too large for int64 and anything that is not all digits.
// from_chars stops at the first non-digit, so "12abc" leaves end short of the text's end and is
// refused. "-5" parses but fails the value < 0 check.
tl::expected<std::int64_t, ApiError> seconds_query(const Context& context, std::string_view key) {
    const auto text = context.query(key);
    if (!text) return tl::unexpected(bad_request(fmt::format("\"{}\" is missing", key)));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0) {
        return tl::unexpected(bad_request(fmt::format("\"{}\" must be Unix seconds", key)));
    }
    return value;
}

// The company's reservations whose `day` lies in [from, to], in day order: a range query the
// store answers from its index, so reservations outside the range are never read.
std::vector<const firestore::Document*> reservations_in(const firestore::Engine& engine,
                                                        std::string_view uid, std::int64_t from,
                                                        std::int64_t to) {
    // An empty uid, or one holding a slash, would change the parent path, so such a uid gets an
    // empty result and no query is run.
    if (uid.empty() || uid.find('/') != std::string_view::npos) return {};
    firestore::Query query;
    query.parent = fmt::format("users/{}", uid);
    query.collection_id = "reservations";
    const firestore::FieldPath day{{"day"}};
    // Both bounds are inclusive: a reservation whose day equals from or to is returned.
    firestore::Filter range{firestore::FilterOp::And, {}, {}, {}};
    range.children.push_back(
        {firestore::FilterOp::GreaterThanOrEqual, day, firestore::integer_value(from), {}});
    range.children.push_back(
        {firestore::FilterOp::LessThanOrEqual, day, firestore::integer_value(to), {}});
    query.where = std::move(range);
    // The document name breaks ties between reservations on the same day, so the order is the same
    // on every run.
    query.order_by = {{day, false}, {firestore::FieldPath{{"__name__"}}, false}};
    return engine.run(query);
}

}  // namespace

tl::expected<SecondsRange, ApiError> seconds_range(const Context& context) {
    auto from = TRY(seconds_query(context, "from"));
    auto to = TRY(seconds_query(context, "to"));
    // Equal bounds are allowed and select a single instant.
    if (to < from) return tl::unexpected(bad_request("\"to\" must not be before \"from\""));
    return SecondsRange{from, to};
}

StatusNames status_names(const firestore::Engine& engine) {
    StatusNames names;
    for (const auto& status : reservations::load_collection(engine, "statuses")) {
        const std::string id = text_member(status, "id");
        // Statuses without an id are skipped. A status with neither name nor label maps to its own
        // id.
        if (id.empty()) continue;
        std::string name = text_member(status, "name");
        if (name.empty()) name = text_member(status, "label");
        names[id] = name.empty() ? id : name;
    }
    return names;
}

std::vector<json> tlc_trips(const firestore::Engine& engine, std::string_view uid,
                            std::int64_t from, std::int64_t to, const StatusNames& names) {
    std::vector<json> trips;
    for (const firestore::Document* document : reservations_in(engine, uid, from, to)) {
        json record = reservations::plain_record(*document);
        // Only a string status is looked up. A missing or non-string status, or an id absent from
        // names, keeps the trip.
        if (auto status = record.find("reservationStatus");
            status != record.end() && status->is_string()) {
            auto name = names.find(status->get<std::string>());
            // The name is lower-cased and trimmed before the comparison, so a stored name such as
            // " cancelled " still drops the trip.
            if (name != names.end() && lower_trimmed(name->second) == "cancelled") continue;
        }
        const std::string reservation_path =
            reservations::reservation_path(uid, text_member(record, "id"));
        json offers = json::array();
        for (auto& offer : reservations::load_collection(engine, reservation_path + "/offers"))
            offers.push_back(std::move(offer));
        json logs = json::array();
        for (auto& log : reservations::load_collection(engine, reservation_path + "/job-logs"))
            logs.push_back(std::move(log));
        // The offer and job logs go on a copy, so the returned record carries only reportTlcRow
        // and not the data used to compute it.
        json trip = record;
        trip["reportAssignedOffer"] = assigned_offer(offers, names);
        trip["reportJobLogs"] = std::move(logs);
        record["reportTlcRow"] = tlc_trip_record(trip);
        trips.push_back(std::move(record));
    }
    return trips;
}

std::string report_zone(const firestore::Engine& engine, std::string_view uid) {
    const auto profiles = reservations::load_collection(
        engine, resources::tenant_collection(uid, "company-profiles"));
    // Only the first profile loaded is consulted.
    if (!profiles.empty()) {
        // timeZone is tried before timezone and the first non-empty one decides. An unknown zone
        // name yields UTC at once rather than falling through to the other member.
        for (const char* member : {"timeZone", "timezone"}) {
            const std::string zone = trimmed(text_member(profiles.front(), member));
            if (!zone.empty()) return zone_clock::is_zone_name(zone) ? zone : "UTC";
        }
    }
    return "UTC";
}

}  // namespace lc::api::reports
