/*
 * Implements three lookups: fares for a reservation, a flight matched in a time window, and
 * whether an e-mail address is known. Fare lookup reads the tenant's company profile, geofences,
 * overrides, bonuses and taxes, then prices each candidate vehicle type with the fare engine. The
 * flight lookup searches a fixed flight schedule with up to three airline codes taken from the
 * path. The e-mail lookup tries the signed-in company's clients first and then, when that service
 * is registered, the platform's accounts. Documents become plain JSON records carrying their id.
 */
#include "api/lookups/endpoints.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "api/resources/tenant_documents.hpp"
#include "auth/accounts.hpp"
#include "pricing/fare_engine.hpp"
#include "services.hpp"
#include "standins/flight_schedule_match.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::lookups {

namespace {

using nlohmann::json;
using resources::plain_of_fields;
using resources::tenant_collection;

// With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is returned. For
// "a/b/c" the result is "c".
std::string last_segment(const std::string& path) { return path.substr(path.rfind('/') + 1); }

json record_of(const firestore::Document& document) {
    json record = plain_of_fields(document.fields);
    record["id"] = last_segment(document.path);
    return record;
}

json records_of(firestore::Engine& engine, const std::string& collection_path) {
    json records = json::array();
    for (const auto& document : engine.list(collection_path)) records.push_back(record_of(document));
    return records;
}

// The vehicle types to price: the stored copy when an edit keeps its rates, else the chosen
// one, else every vehicle type the service type offers (all of them when it names none).
tl::expected<json, ApiError> vehicle_types_to_price(firestore::Engine& engine, const std::string& uid,
                                                    const json& body, const json& reservation) {
    const json& stored = reservation.value("vehicleType", json());
    const std::string kept = text_member(body, "vehicleIdForOld");
    // Stored rates are reused only when the body asks for oldRate, names the id to keep, and the
    // stored copy actually carries "rates". The copy then takes the kept id.
    if (body.value("oldRate", false) == true && !kept.empty() && stored.is_object() &&
        stored.contains("rates")) {
        json vehicle_type = stored;
        vehicle_type["id"] = kept;
        return json::array({vehicle_type});
    }
    std::string chosen = text_member(reservation, "vehicleTypeId");
    // An explicit vehicleTypeId wins over the id inside the stored vehicle type.
    if (chosen.empty() && stored.is_object()) chosen = text_member(stored, "id");
    const std::string collection = tenant_collection(uid, "vehicle-types");
    if (!chosen.empty()) {
        // The id is validated before it becomes part of a document path; a missing document
        // answers 404.
        if (!resources::is_document_id(chosen))
            return tl::unexpected(bad_request("\"reservation.vehicleTypeId\" is not a document id"));
        auto document = engine.get(fmt::format("{}/{}", collection, chosen));
        if (!document)
            return tl::unexpected(not_found(fmt::format("The vehicle type {} does not exist.", chosen)));
        return json::array({record_of(*document)});
    }
    json offered = json::array();
    const json& service = reservation.value("serviceType", json::object());
    const json& listed = service.is_object() ? service.value("vehicleType", json::array()) : json::array();
    for (const auto& vehicle_type : records_of(engine, collection)) {
        // An absent, non-array or empty list offers every vehicle type. Otherwise a type is kept
        // when an entry equals its id, either as a plain string or as an object's "id" member.
        const bool named = !listed.is_array() || listed.empty() ||
                           std::any_of(listed.begin(), listed.end(), [&](const json& entry) {
                               return (entry.is_string() ? entry.get<std::string>()
                                                         : text_member(entry, "id")) ==
                                      vehicle_type["id"].get<std::string>();
                           });
        if (named) offered.push_back(vehicle_type);
    }
    return offered;
}

Reply vehicle_rates(Context& context) {
    firestore::Engine& engine = context.services.engine();
    // A missing or non-object "reservation" answers 400 before anything is read.
    auto reservation = TRY(required_object(context.body, "reservation"));
    const std::string& uid = context.param("uid");
    const std::string& profile_id = context.param("companyProfileId");
    if (!resources::is_document_id(profile_id))
        return tl::unexpected(bad_request("The company profile id is not a document id."));

    pricing::CompanyRecords company;
    auto profile =
        engine.get(fmt::format("{}/{}", tenant_collection(uid, "company-profiles"), profile_id));
    if (!profile)
        return tl::unexpected(not_found(fmt::format("The company profile {} does not exist.", profile_id)));
    company.company_profile = record_of(*profile);
    company.geofences = records_of(engine, tenant_collection(uid, "geofences"));
    company.overrides = records_of(engine, tenant_collection(uid, "overrides"));
    company.bonuses = records_of(engine, tenant_collection(uid, "bonuses"));
    company.taxes = records_of(engine, tenant_collection(uid, "taxes"));

    auto vehicle_types = TRY(vehicle_types_to_price(engine, uid, context.body, reservation));
    json pack = json::array();
    std::string first_failure;
    // A vehicle type that cannot be priced is skipped, and only the first failure's message is
    // kept. The request fails only when no type at all could be priced.
    for (const auto& vehicle_type : vehicle_types) {
        auto fare = pricing::price_trip(reservation, vehicle_type, company);
        if (!fare) {
            if (first_failure.empty()) first_failure = fare.error();
            continue;
        }
        // Each entry repeats the vehicle type id under both "vehicle" and "vehicleTypeId".
        pack.push_back({{"vehicle", vehicle_type["id"]}, {"vehicleTypeId", vehicle_type["id"]}, {"fare", *fare}});
    }
    if (pack.empty())
        return tl::unexpected(bad_request(first_failure.empty() ? "No vehicle type can be priced for this trip."
                                                                : first_failure));
    return ok({{"ratesPack", pack}});
}

// "2026-07-01T13:00:00.000Z" as Unix seconds.
std::optional<std::int64_t> utc_instant(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The fields must parse and the text must end in 'Z'. Fractional seconds are skipped, and
    // timegm reads the parts as UTC, not local time.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute,
                    &second) != 6 ||
        text.back() != 'Z')
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&parts));
}

Reply flight_schedule(Context& context) {
    auto start = utc_instant(context.param("start"));
    auto end = utc_instant(context.param("end"));
    if (!start || !end)
        return tl::unexpected(bad_request("The flight window must be two ISO 8601 UTC instants."));
    std::string number;
    // Whitespace inside the number is removed, so "AA 100" and "AA100" match alike.
    for (char c : context.param("number")) {
        if (!std::isspace(static_cast<unsigned char>(c))) number += c;
    }
    if (number.empty()) return tl::unexpected(bad_request("The flight number is missing."));
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const auto& fixture = standins::flights::FlightFixture::fixture();
    // The codes are tried in the order code, iata, icao; empty ones and the literal text "null"
    // are skipped. The first match answers, and no match gives 200 with "flight": null, not an
    // error.
    for (const char* segment : {"code", "iata", "icao"}) {
        const std::string& code = context.param(segment);
        if (code.empty() || code == "null") continue;
        if (auto pack = standins::flights::match_in_window(fixture, code, number, *start, *end, now))
            return ok({{"flight", *pack}});
    }
    return ok({{"flight", nullptr}});
}

// Known addresses: the company's clients (compatible) and every account of the platform
// (companies, drivers, dispatchers: not clients of this company).
Reply check_existence(Context& context) {
    // The address is normalised once, and each stored address is normalised the same way before
    // the comparison.
    const std::string email = auth::normalise_email(context.param("email"));
    if (!auth::looks_like_email(email)) return tl::unexpected(bad_request("That is not an e-mail address."));
    firestore::Engine& engine = context.services.engine();
    for (const auto& client :
         records_of(engine, tenant_collection(context.principal.uid, "clients"))) {
        if (auth::normalise_email(text_member(client, "email")) != email) continue;
        // "name" falls back from firstName to name to an empty string, and the other fields
        // default to an empty string.
        json general = {{"name", client.value("firstName", client.value("name", json("")))},
                        {"lastname", client.value("lastName", json(""))},
                        {"companyName", client.value("companyName", json(""))},
                        {"phone", client.value("phone", json(""))}};
        return ok({{"exists", true}, {"uid", client["id"]}, {"email", email}, {"isClient", true}, {"general", general}});
    }
    // When no Accounts service is registered, only clients are searched. A lookup failure answers
    // 500, and an empty result falls through to "exists": false.
    if (auto* accounts = context.services.find<auth::Accounts>()) {
        auto account = accounts->find_by_email(email);
        if (!account) return tl::unexpected(server_failure("Unable to check the e-mail", account.error()));
        if (*account)
            return ok(json{{"exists", true}, {"uid", (*account)->uid}, {"email", email}, {"isClient", false}});
    }
    return ok({{"exists", false}});
}

}  // namespace

std::vector<Endpoint> endpoints() {
    return {
        {"POST", "widget/{uid}/{companyProfileId}/vehicle-rates", vehicle_rates, Tenant::with_path("uid")},
        {"GET",
         "flights-schedules/{start}/{end}/{code}/{icao}/{iata}/{number}/{limit}/{pickupInstant}/"
         "{pickupAddress}/{dropoffAddress}",
         flight_schedule},
        {"GET", "users/check-existance/{email}", check_existence},
    };
}

}  // namespace lc::api::lookups
