/*
 * Generates 320 repeatable demo reservations for one company tenant and writes them, with their
 * offer and job-log subdocuments, through batched commits. read_catalog loads the tenant's
 * profiles, clients, vehicles, service and job types, merchants, linked drivers and statuses.
 * fill_gaps supplies defaults for the collections the trips cannot do without. generate then
 * builds one reservation per index from a shared Dice and Rotation, so flights and dispatch states
 * are handed out in turn. seed_reservations sorts the trips by creation time before numbering them
 * and queues each trip's reservation, offers and logs together. Every trip draws from the same
 * random engine in sequence, so the order and number of dice calls decide all later trips for a
 * given seed.
 */
#include "cli/seed_reservations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "api/batched_commit.hpp"
#include "api/dispatch/offer_document.hpp"
#include "api/dispatch/tlc_checks.hpp"
#include "api/reservations/numbers.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "standins/flight_fixture.hpp"
#include "standins/tlc_registry.hpp"
#include "try.hpp"

namespace lc::cli {

namespace {

namespace r = lc::api::reservations;
using nlohmann::json;

// Seconds in a day, counted from the Unix epoch in UTC, so now / day_seconds is the UTC day number
// used for the seed and for the pickup window.
constexpr std::int64_t day_seconds = 86400;
// How many trips one run generates; each index also picks the profile, the client and the TLC
// driver turn by modulo.
constexpr int reservation_count = 320;
// Write limit per batch passed to api::BatchedCommitter in seed_reservations.
constexpr std::size_t writes_per_batch = 400;

// A fixed place with its reference, address, postal code and coordinates in decimal degrees; the
// coordinates feed both miles_between and the path member.
struct Place {
    const char* reference;
    const char* address;
    const char* postal_code;
    double lat, lng;
};

// Airports first; the rest are the city addresses trips start and end at.
const std::vector<Place> airports = {
    {"demo-place-jfk-t4", "JFK Terminal 4, Queens, NY 11430, USA", "11430", 40.6441, -73.7823},
    {"demo-place-lga-tb", "LaGuardia Airport Terminal B, Queens, NY 11371, USA", "11371", 40.7741,
     -73.8720},
    {"demo-place-ewr-tc", "Newark Liberty International Airport Terminal C, Newark, NJ 07114, USA",
     "07114", 40.6925, -74.1787},
};
// Ordinary pickup and drop-off places: every trip first draws two distinct entries from here
// before an airport may replace one end.
const std::vector<Place> addresses = {
    {"demo-place-plaza", "768 5th Ave, New York, NY 10019, USA", "10019", 40.7646, -73.9744},
    {"demo-place-wtc", "285 Fulton St, New York, NY 10007, USA", "10007", 40.7127, -74.0134},
    {"demo-place-hudson-yards", "20 Hudson Yards, New York, NY 10001, USA", "10001", 40.7536,
     -74.0007},
    {"demo-place-grand-central", "89 E 42nd St, New York, NY 10017, USA", "10017", 40.7527,
     -73.9772},
    {"demo-place-lincoln", "10 Lincoln Center Plaza, New York, NY 10023, USA", "10023", 40.7725,
     -73.9835},
    {"demo-place-dumbo", "1 Main St, Brooklyn, NY 11201, USA", "11201", 40.7033, -73.9903},
    {"demo-place-greenwich", "1 Greenwich Ave, Greenwich, CT 06830, USA", "06830", 41.0293,
     -73.6268},
    {"demo-place-hoboken", "1 Hudson Pl, Hoboken, NJ 07030, USA", "07030", 40.7359, -74.0288},
    {"demo-place-scarsdale", "2 Popham Rd, Scarsdale, NY 10583, USA", "10583", 40.9887, -73.8085},
    {"demo-place-barclays", "620 Atlantic Ave, Brooklyn, NY 11217, USA", "11217", 40.6826,
     -73.9754},
    {"demo-place-met", "1000 5th Ave, New York, NY 10028, USA", "10028", 40.7794, -73.9632},
    {"demo-place-stamford", "1 Station Pl, Stamford, CT 06902, USA", "06902", 41.0466, -73.5418},
};

// First and last name pair, used for clients when the tenant has none and for the occasional extra
// guest rider.
struct Person {
    const char* first;
    const char* last;
};
const std::vector<Person> fallback_people = {
    {"Olivia", "Bennett"},  {"Marcus", "Hale"},    {"Priya", "Raman"},     {"Daniel", "Okafor"},
    {"Sofia", "Marchetti"}, {"Ethan", "Whitlock"}, {"Hannah", "Kowalski"}, {"Jonas", "Lindqvist"},
    {"Aisha", "Farouk"},    {"Lucas", "Moreau"},   {"Grace", "Yamamoto"},  {"Noah", "Castellanos"}};

// Pricing per vehicle class: a flat base, a per-mile rate charged only past the first 10 miles, an
// hourly rate for hourly trips, and a fee per intermediate stop.
struct VehicleRates {
    double base, per_mile, per_hour, stop;
};

// Wraps one Mersenne Twister so every random choice of the seeding comes from one engine; the same
// seed and the same sequence of calls yield the same trips.
class Dice {
  public:
    // Seeded explicitly; seed_reservations passes the UTC day number.
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // Inclusive at both ends: between(0, 3) can return 0, 1, 2 or 3.
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    // A uniform draw in [0, 1) compared against the probability, so chance(0) is never true and
    // chance(1) always is.
    bool chance(double probability) {
        return std::uniform_real_distribution<double>(0, 1)(engine_) < probability;
    }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        // Uniform choice of an element; the vector must not be empty, because the upper bound is
        // size - 1.
        return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }

  private:
    std::mt19937 engine_;
};

// Rounds to two decimals with std::round on the cent value, e.g. 166.034375 becomes 166.03.
double cents_rounded(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

// The place shape the records use for pu, do and waypoints; the address fills both
// formatted_address and description.
json place_json(const Place& place) {
    return {{"reference", place.reference},
            {"formatted_address", place.address},
            {"description", place.address},
            {"postalCode", place.postal_code},
            {"coordinates", {{"lat", place.lat}, {"lng", place.lng}}}};
}

// Worked case: from the 5th Ave plaza to 285 Fulton St the latitude gap of 0.0519 degrees gives
// 3.58 mi and the longitude gap of 0.039 degrees gives 2.05 mi; the hypotenuse is about 4.13, and
// times 1.3 about 5.36 miles.
double miles_between(const Place& a, const Place& b) {
    // Flat-earth approximation with about 69 miles per degree of latitude and 52.5 per degree of
    // longitude near New York's latitude.
    const double dlat = (a.lat - b.lat) * 69.0;
    const double dlng = (a.lng - b.lng) * 52.5;
    return std::sqrt(dlat * dlat + dlng * dlng) * 1.3;  // roads are not straight
}

// Returns the first non-empty of name, displayName and type, so records from different collections
// can be labelled alike; it is an empty string when none is set.
std::string name_of(const json& record) {
    for (const char* member : {"name", "displayName", "type"}) {
        if (auto text = r::text_member(record, member); !text.empty()) return text;
    }
    return {};
}

// Chooses rates by substring of the lower-cased name, checked in order: sprinter or van first,
// then suv, then limo, else the sedan-level rates. A name containing both van and suv therefore
// gets van rates.
VehicleRates rates_for(const json& vehicle) {
    const std::string name = r::lower_ascii(name_of(vehicle));
    if (name.find("sprinter") != std::string::npos || name.find("van") != std::string::npos)
        return {165, 6.0, 140, 25};
    if (name.find("suv") != std::string::npos) return {115, 4.5, 95, 20};
    if (name.find("limo") != std::string::npos) return {185, 6.5, 150, 25};
    return {85, 3.5, 75, 15};
}

// Takes the profile's currency from commerce.currency, then from a top-level currency member, and
// falls back to USD.
std::string currency_of(const json& profile) {
    auto commerce = profile.value("commerce", json::object());
    if (auto code = r::text_member(commerce, "currency"); !code.empty()) return code;
    if (auto code = r::text_member(profile, "currency"); !code.empty()) return code;
    return "USD";
}

// Everything generate reads from the tenant; it is loaded once before any trip is built and only
// read afterwards.
struct Catalog {
    std::vector<json> profiles, clients, vehicles, service_types, job_types, merchants;
    std::vector<json> linked_drivers;  // linked-users entries of drivers with a fleet
    std::size_t tlc_ready = 0;         // the first ones pass the TLC registry
    std::map<std::string, std::vector<json>> passengers;  // by client id
    std::map<std::string, std::string> status_ids;        // "type/name" -> id
    // The name is lower-cased here and was lower-cased and trimmed when stored, so "Completed"
    // finds a stored " completed "; an unknown pair gives an empty string, which callers treat as
    // missing.
    std::string status(const std::string& type, const std::string& name) const {
        auto it = status_ids.find(type + "/" + r::lower_ascii(name));
        return it == status_ids.end() ? std::string() : it->second;
    }
};

// Tenant collections live under users/<uid>/. Vehicle types fall back to the top-level collection
// when the tenant has none, while job types and statuses are always read from the top level.
Catalog read_catalog(const firestore::Engine& engine, const std::string& uid) {
    Catalog catalog;
    const std::string tenant = "users/" + uid + "/";
    catalog.profiles = r::load_collection(engine, tenant + "company-profiles");
    catalog.clients = r::load_collection(engine, tenant + "clients");
    catalog.vehicles = r::load_collection(engine, tenant + "vehicle-types");
    if (catalog.vehicles.empty()) catalog.vehicles = r::load_collection(engine, "vehicle-types");
    catalog.service_types = r::load_collection(engine, tenant + "service-types");
    catalog.job_types = r::load_collection(engine, "job-types");
    catalog.merchants = r::load_collection(engine, tenant + "merchant-accounts");
    // Passengers are loaded per client and keyed by the client id, which every client must carry,
    // since at() throws otherwise.
    for (const auto& client : catalog.clients) {
        const std::string id = client.at("id");
        catalog.passengers[id] =
            r::load_collection(engine, tenant + "clients/" + id + "/passengers");
    }
    // Only linked users with role driver and a non-empty fleet become offer recipients; a missing
    // uid is copied from the document id so offers can name the driver.
    for (auto& entry : r::load_collection(engine, tenant + "linked-users")) {
        if (r::text_member(entry, "role") != "driver" ||
            entry.value("fleet", json::array()).empty())
            continue;
        if (r::text_member(entry, "uid").empty()) entry["uid"] = entry["id"];
        catalog.linked_drivers.push_back(std::move(entry));
    }
    // Drivers whose licence and only vehicle pass the TLC registry go first.
    const auto& registry = standins::tlc::Registry::fixture();
    // The registry standings below are checked against today's New York date.
    const std::string today = standins::tlc::today_in_new_york();
    // A driver counts as ready only with exactly one fleet vehicle and an Active standing for both
    // the licence and that vehicle's plate.
    auto ready = [&](const json& driver) {
        const auto fleet = driver.value("fleet", json::array());
        return fleet.size() == 1 &&
               registry.driver(api::dispatch::licence_of(driver), today).standing ==
                   standins::tlc::Standing::Active &&
               registry.vehicle(api::dispatch::plate_of(fleet[0]), today).standing ==
                   standins::tlc::Standing::Active;
    };
    // stable_partition moves ready drivers to the front and keeps each group's original order; the
    // returned iterator marks where the ready block ends.
    auto split =
        std::stable_partition(catalog.linked_drivers.begin(), catalog.linked_drivers.end(), ready);
    // Counts that front block; generate rotates drivers only within it.
    catalog.tlc_ready = static_cast<std::size_t>(split - catalog.linked_drivers.begin());
    // Keys are the type plus the trimmed, lower-cased name, e.g. reservation/cancelled; a later
    // status with the same key overwrites an earlier one.
    for (const auto& status : r::load_collection(engine, "statuses")) {
        catalog.status_ids[r::text_member(status, "type") + "/" +
                           r::lower_ascii(r::trimmed(r::text_member(status, "name")))] =
            r::text_member(status, "id");
    }
    return catalog;
}

// Stand-ins for resources the company has not seeded, so the reservations still read well.
void fill_gaps(Catalog& catalog) {
    // Only profiles, vehicles and job types get defaults: generate indexes profiles and vehicles
    // directly and needs a job type for the job member. Clients fall back inside add_client, and
    // service types and merchants may stay empty.
    if (catalog.profiles.empty()) {
        catalog.profiles.push_back({{"id", "demo-company-profile"},
                                    {"name", "Tovra Demo Limousine"},
                                    {"timeZone", "America/New_York"},
                                    {"email", "dispatch@tovra.local"},
                                    {"commerce", {{"currency", "USD"}, {"distanceUnit", "mi"}}}});
    }
    if (catalog.vehicles.empty()) {
        catalog.vehicles = {
            {{"id", "demo-sedan"}, {"name", "Sedan"}, {"passengers", 3}, {"luggage", 3}},
            {{"id", "demo-suv"}, {"name", "SUV"}, {"passengers", 6}, {"luggage", 6}}};
    }
    if (catalog.job_types.empty()) {
        // The first two ids are the fixed ids job_type_for matches for airport transfers, so these
        // defaults resolve to the right trip kinds.
        catalog.job_types = {
            {{"id", "kdX0cDgqGrijDqZvHXQ2"}, {"name", "From airport"}, {"type", "Transfer"}},
            {{"id", "WKvPZgD64U1JISyKjTi6"}, {"name", "To airport"}, {"type", "Transfer"}},
            {{"id", "demo-point-to-point"}, {"name", "Point to point"}, {"type", "Transfer"}},
            {{"id", "demo-hourly"}, {"name", "Hourly"}, {"type", "Hourly"}}};
    }
}

// Trip kind, drawn per reservation: 35% from the airport, 20% to the airport, 25% point to point
// and 20% hourly.
enum class Trip { FromAirport, ToAirport, PointToPoint, Hourly };

// Scans the job types in order and returns the first that fits. Airport trips match a fixed id or
// a name containing "from airport" or "to airport", hourly trips match type hourly, and
// point-to-point trips match any name containing "point". With no match the first job type is
// used; the result is null only when there are no job types.
const json* job_type_for(const Catalog& catalog, Trip trip) {
    for (const auto& job : catalog.job_types) {
        const std::string id = r::text_member(job, "id");
        const std::string name = r::lower_ascii(name_of(job));
        const std::string type = r::lower_ascii(r::text_member(job, "type"));
        if (trip == Trip::FromAirport &&
            (id == "kdX0cDgqGrijDqZvHXQ2" || name.find("from airport") != std::string::npos))
            return &job;
        if (trip == Trip::ToAirport &&
            (id == "WKvPZgD64U1JISyKjTi6" || name.find("to airport") != std::string::npos))
            return &job;
        if (trip == Trip::Hourly && type == "hourly") return &job;
        if (trip == Trip::PointToPoint && name.find("point") != std::string::npos) return &job;
    }
    return catalog.job_types.empty() ? nullptr : &catalog.job_types.front();
}

// The job member: the job type merged with the service type that offers it, when there is one.
json job_and_service(const Catalog& catalog, Trip trip, json& reservation) {
    // With no job type at all, the job member is an empty object whose jobType is an empty string.
    const json* job = job_type_for(catalog, trip);
    json merged = job ? *job : json::object();
    const std::string job_id = job ? r::text_member(*job, "id") : "";
    merged["jobType"] = job_id;
    // The first service type whose jobType names this job wins. Its members overwrite the job's,
    // but jobType is put back to the job id, and type comes from the service when it has one, else
    // from the job.
    for (const auto& service : catalog.service_types) {
        if (r::text_member(service, "jobType") == job_id) {
            // The reservation also gets the whole service type and its id, which must be present.
            reservation["serviceType"] = service;
            reservation["serviceTypeId"] = service.at("id");
            merged.update(service);
            merged["jobType"] = job_id;
            merged["type"] = service.contains("type") ? service["type"]
                                                      : (job ? job->value("type", json()) : json());
            return merged;
        }
    }
    return merged;
}

// Copies only the contact members present in the source; absent ones are left out rather than set
// to null.
json person_json(const json& source) {
    json person = json::object();
    for (const char* member : {"id", "firstName", "lastName", "name", "email", "phone"}) {
        if (source.contains(member)) person[member] = source[member];
    }
    return person;
}

// The client and riders of one trip.
void add_client(const Catalog& catalog, Dice& dice, json& reservation, int index) {
    json client;
    json passengers = json::array();
    if (!catalog.clients.empty()) {
        // Clients rotate by trip index; a rider is picked at random from that client's passengers
        // when it has any.
        client = catalog.clients[static_cast<std::size_t>(index) % catalog.clients.size()];
        auto found = catalog.passengers.find(client.at("id").get<std::string>());
        if (found != catalog.passengers.end() && !found->second.empty()) {
            passengers.push_back(person_json(dice.pick(found->second)));
        }
    } else {
        // Without tenant clients a person is taken by index modulo 12. The phone suffix is 100 +
        // (index % 12) * 37, so index 5 gives +1 212 555 0285 and the largest suffix is 0507.
        const auto& person =
            fallback_people[static_cast<std::size_t>(index) % fallback_people.size()];
        client = {
            {"id", fmt::format("demo-client-{}", index % fallback_people.size())},
            {"type", "individual"},
            {"firstName", person.first},
            {"lastName", person.last},
            {"name", fmt::format("{} {}", person.first, person.last)},
            {"email", fmt::format("{}.{}@example.com", r::lower_ascii(person.first),
                                  r::lower_ascii(person.last))},
            {"phone", fmt::format("+1 212 555 {:04d}", 100 + index % fallback_people.size() * 37)}};
    }
    // A client without passengers rides itself; a record without firstName gets the client's
    // display name there.
    if (passengers.empty()) {
        json rider = person_json(client);
        if (!rider.contains("firstName")) rider["firstName"] = name_of(client);
        passengers.push_back(rider);
    }
    if (dice.chance(0.15)) {  // a guest travelling with the client
        const auto& guest = dice.pick(fallback_people);
        passengers.push_back({{"firstName", guest.first},
                              {"lastName", guest.last},
                              {"email", ""},
                              {"phone", ""},
                              {"guest", true}});
    }
    // The lead passenger keeps its own id or takes the client's. qty counts every listed rider
    // plus, one time in five, an unlisted extra, and luggage is 0 to 3 pieces.
    json lead = passengers.front();
    lead["id"] = lead.contains("id") ? lead["id"] : client["id"];
    lead["qty"] = static_cast<int>(passengers.size()) + (dice.chance(0.2) ? 1 : 0);
    lead["luggage"] = dice.between(0, 3);
    reservation["client"] = client;
    reservation["clientId"] = client["id"];
    reservation["passengers"] = passengers;
    reservation["passenger"] = lead;
}

// The IATA code of a seeded airport place.
std::string airport_code(const Place& place) {
    // Recognised only through the reference suffixes of the airports list; any other place gives
    // an empty code, which matches no fixture flight.
    const std::string_view reference = place.reference;
    if (reference.find("-jfk") != std::string_view::npos) return "JFK";
    if (reference.find("-lga") != std::string_view::npos) return "LGA";
    if (reference.find("-ewr") != std::string_view::npos) return "EWR";
    return {};
}

// "YYYY-MM-DD" of an instant in New York (Eastern Standard Time is close enough for picking a
// flight's day).
std::string new_york_date(std::int64_t seconds) {
    // A fixed five-hour shift ignores daylight saving; an instant at 03:00 UTC still falls on the
    // previous New York date.
    const std::time_t shifted = seconds - 5 * 3600;
    std::tm parts{};
    gmtime_r(&shifted, &parts);
    return fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

// Counters that spread the fixture's flights and the dispatch states over the trips.
struct Rotation {
    // Next flight index per airport and direction, keyed by the IATA code plus < for arrivals or >
    // for departures.
    std::map<std::string, std::size_t> flights;  // by airport and direction
    // Next position in generate's dispatch cycle; it only advances for coming trips that are
    // neither cancelled nor quote requests.
    std::size_t dispatch = 0;
};

// A flight of the fixture serving the airport, in turn, on the trip's day; the pickup moves to
// fit it (20 minutes after a scheduled arrival, 3 hours before a departure).
json flight_for(Rotation& rotation, const Place& airport, std::int64_t& pickup, bool arriving,
                std::int64_t now) {
    const auto& fixture = standins::flights::FlightFixture::fixture();
    const std::string code = airport_code(airport);
    std::vector<const json*> serving;
    // Collects, in fixture order, the flights whose destination (for arrivals) or origin (for
    // departures) is this airport.
    for (const auto& flight : fixture.flights()) {
        auto side = fixture.airport(flight.value(arriving ? "destination" : "origin", ""));
        if (side && side->value("iata", "") == code) serving.push_back(&flight);
    }
    // When no flight serves the airport, or no pack is found below, the result is an empty object
    // and the pickup is left as it was.
    if (serving.empty()) return json::object();
    // Flights are taken in turn per airport and direction: the third arrival at JFK uses serving[2
    // % n].
    const json& flight =
        *serving[rotation.flights[code + (arriving ? "<" : ">")]++ % serving.size()];
    // For an arriving flight the lookup date moves back by arrivalDayOffset days, so a flight
    // landing a day after it leaves is looked up on the day before the pickup.
    const int offset = flight.value("arrivalDayOffset", 0);
    auto pack = fixture.flight_pack(
        flight, new_york_date(pickup - (arriving ? offset * day_seconds : 0)), now);
    if (!pack) return json::object();
    const auto& schedule = (*pack)["schedule"];
    // The pickup is rewritten through the reference: 20 minutes after the scheduled arrival, or 3
    // hours before the scheduled departure, both read as epoch seconds from the pack's schedule.
    pickup = arriving ? schedule["scheduled_in"].get<std::int64_t>() + 20 * 60
                      : schedule["scheduled_out"].get<std::int64_t>() - 3 * 3600;
    const std::string number = flight.value("number", "");
    return {{"flightAirline", flight["airline"]}, {"flightNumber", number},
            {"flightIata", flight["iata"]},       {"flightIcao", flight["icao"]},
            {"flightCode", flight["iata"]},       {"flightPack", *pack}};
}

// The final price after optional tax and rounding, with the spread rows that give its parts before
// tax.
struct Priced {
    double price;
    json spread;
};

Priced price_trip(const VehicleRates& rates, Trip trip, double miles, int stops, int minutes,
                  Dice& dice) {
    json spread = json::array();
    double price = 0;
    // Hourly pricing is the per-hour rate times the booked hours, e.g. 3 hours in an SUV is 95 *
    // 180 / 60 = 285.
    if (trip == Trip::Hourly) {
        price = rates.per_hour * minutes / 60.0;
        spread.push_back(
            {{"hourly", true}, {"rate", cents_rounded(price)}, {"minutesQty", minutes}});
    } else {
        // The first 10 miles are covered by the base: a 25-mile sedan trip with one stop costs 85
        // + 15 * 3.5 + 15 = 152.5.
        const double distance = std::max(0.0, miles - 10.0) * rates.per_mile;
        price = rates.base + distance + stops * rates.stop;
        spread.push_back({{"base", true}, {"rate", rates.base}});
        spread.push_back({{"rate", cents_rounded(distance)},
                          {"milesQty", cents_rounded(miles)},
                          {"ratePerMile", rates.per_mile},
                          {"ratePerDistanceUnit", rates.per_mile}});
    }
    // The draw is made on every call. One result in three adds 8.875%, so 152.5 becomes 166.03
    // after rounding, while the spread rows stay untaxed.
    price *= 1.0 + (dice.between(0, 2) == 0 ? 0.08875 : 0.0);  // some profiles charge sales tax
    return {cents_rounded(price), spread};
}

// Builds a successful collect entry. Card payments get gateway and merchant members, taking the
// merchant's id and name when a merchant object is given and fixed demo values otherwise; cash
// payments record the full amount as paid.
json transaction(const std::string& id, double amount, const std::string& currency,
                 std::int64_t when, bool card, const json& merchant) {
    json entry = {{"id", id},
                  {"action", "collect"},
                  {"amount", cents_rounded(amount)},
                  {"currency", currency},
                  {"status", "SUCCESS"},
                  {"datetime", when},
                  {"creator",
                   {{"displayName", "Tovra Demo Company"},
                    {"email", "admin@tovra.local"},
                    {"role", "company-admin"}}}};
    if (card) {
        entry["type"] = "stripe";
        entry["paymentMethod"] = "credit-card";
        entry["gateway"] = "stripe";
        entry["transactionId"] = "pi_demo_" + id;
        entry["merchantId"] = merchant.is_object() ? merchant.value("id", json("demo-merchant"))
                                                   : json("demo-merchant");
        entry["merchantName"] =
            merchant.is_object() ? json(name_of(merchant)) : json("Demo Stripe account");
        entry["description"] = "Card payment";
    } else {
        entry["type"] = "cash";
        entry["paymentMethod"] = "cash";
        entry["cash"] = {{"paidAmount", cents_rounded(amount)}};
        entry["description"] = "Paid in cash to the driver";
    }
    return entry;
}

// One trip ready to write: the reservation record plus its offer and job-log subdocuments, whose
// ids become path segments in seed_reservations.
struct Generated {
    json record;
    std::vector<std::pair<std::string, json>> offers;    // id -> fields
    std::vector<std::pair<std::string, json>> job_logs;  // id -> fields (createdAt as seconds)
};

// Trip-progress log entry with the same instant in unixTimestamp and createdAt, attributed to the
// driver role.
json job_log(std::int64_t at, const char* key, const char* label) {
    return {{"unixTimestamp", at}, {"createdAt", at},     {"type", key},
            {"eventType", key},    {"eventLabel", label}, {"createdBy", {{"role", "driver"}}}};
}

// Builds reservation number index, taking every random choice from dice in a fixed sequence.
// rotation carries the flight and dispatch turns across calls, and the profile is chosen by index,
// so trips are spread over the profiles round-robin.
Generated generate(const Catalog& catalog, Dice& dice, Rotation& rotation, int index,
                   std::int64_t now, bool mixed_currencies) {
    Generated out;
    json& rec = out.record;
    rec = json::object();
    // Pickups spread over [now - 60 days, now + 30 days], on the quarter hour, 05:00-23:00 New York
    // time.
    const std::int64_t first_day = (now / day_seconds - 60) * day_seconds;
    // first_day is UTC midnight 60 days back. Adding 0 to 90 days, 10:00 UTC (05:00 EST) and 0 to
    // 71 quarter hours puts pickups between 05:00 and 22:45 EST, from 60 days ago to 30 days
    // ahead.
    std::int64_t pickup = first_day + dice.between(0, 90) * day_seconds + (10 * 3600) +
                          dice.between(0, 18 * 4 - 1) * 15 * 60;
    // Recomputed below when an airport trip's pickup moves to fit a flight.
    bool past = pickup < now;
    const int roll = dice.between(0, 99);
    const Trip trip = roll < 35   ? Trip::FromAirport
                      : roll < 55 ? Trip::ToAirport
                      : roll < 80 ? Trip::PointToPoint
                                  : Trip::Hourly;

    // Profiles rotate by index. A copy gets America/New_York when its time zone is missing, but
    // the original profile still drives the currency, the commerce member and the TLC check below.
    const json& profile =
        catalog.profiles[static_cast<std::size_t>(index) % catalog.profiles.size()];
    json profile_copy = profile;
    if (r::text_member(profile_copy, "timeZone").empty())
        profile_copy["timeZone"] = "America/New_York";
    rec["companyProfile"] = profile_copy;
    rec["companyProfileId"] = profile.at("id");
    // Picked at random; the list is not empty here because fill_gaps supplied defaults.
    const json& vehicle = catalog.vehicles[static_cast<std::size_t>(
        dice.between(0, static_cast<int>(catalog.vehicles.size()) - 1))];
    rec["vehicleType"] = vehicle;
    rec["vehicleTypeId"] = vehicle.at("id");
    // job_and_service also writes serviceType and serviceTypeId into rec when a service type
    // offers the job.
    rec["jobType"] = job_and_service(catalog, trip, rec);
    rec["day"] = pickup;
    rec["time"] = nullptr;
    rec["publishAnticipation"] = dice.chance(0.3) ? 120 : 0;

    // Two distinct city addresses are always drawn first, and only then does an airport replace
    // the start or the end, so the draw sequence is the same for every trip kind.
    Place from = dice.pick(addresses);
    Place to = dice.pick(addresses);
    while (std::string_view(to.reference) == from.reference) to = dice.pick(addresses);
    if (trip == Trip::FromAirport) from = dice.pick(airports);
    if (trip == Trip::ToAirport) to = dice.pick(airports);
    json waypoints = json::array();
    int stops = 0;
    double miles = miles_between(from, to);
    // 45% of point-to-point trips get one or two stops; miles is then rebuilt as the sum of the
    // legs from the start, through the stops, to the end.
    if (trip == Trip::PointToPoint && dice.chance(0.45)) {  // multi-stop trips
        stops = dice.between(1, 2);
        Place last = from;
        miles = 0;
        for (int s = 0; s < stops; ++s) {
            Place stop = dice.pick(addresses);
            json place = place_json(stop);
            place["waitingTime"] = dice.pick(std::vector<int>{0, 10, 15, 30});
            waypoints.push_back(place);
            miles += miles_between(last, stop);
            last = stop;
        }
        miles += miles_between(last, to);
    }
    rec["pu"] = place_json(from);
    rec["do"] = place_json(to);
    rec["waypoints"] = waypoints;
    // path holds only the two end points, even when there are stops.
    rec["path"] =
        json::array({{{"lat", from.lat}, {"lng", from.lng}}, {{"lat", to.lat}, {"lng", to.lng}}});
    // Metres from miles, e.g. 5.36 miles is 8626 m.
    rec["distanceMeters"] = std::llround(miles * 1609.344);
    rec["miles"] = cents_rounded(miles);
    // Hourly trips book 2 to 8 whole hours; other kinds carry minutesQty null.
    const int minutes = trip == Trip::Hourly ? dice.between(2, 8) * 60 : 0;
    rec["minutesQty"] = trip == Trip::Hourly ? json(minutes) : json(nullptr);
    // Airport trips take a fixture flight and may move the pickup, so day and past are recomputed.
    // When no flight fits, no flight members are written at all, while other kinds get explicit
    // nulls.
    if (trip == Trip::FromAirport || trip == Trip::ToAirport) {
        rec.update(flight_for(rotation, trip == Trip::FromAirport ? from : to, pickup,
                              trip == Trip::FromAirport, now));
        rec["day"] = pickup;
        past = pickup < now;
    } else {
        for (const char* member : {"flightAirline", "flightNumber", "flightIata", "flightIcao",
                                   "flightCode", "flightPack"}) {
            rec[member] = nullptr;
        }
    }
    add_client(catalog, dice, rec, index);
    rec["childSeat"] = dice.chance(0.1);
    rec["accessible"] = dice.chance(0.03);
    // Meet and greet is only offered on pickups from an airport.
    rec["meetAndGreet"] = trip == Trip::FromAirport && dice.chance(0.5);
    rec["petFriendly"] = dice.chance(0.04);
    rec["addOns"] = json::array();
    rec["promoCodes"] = json::array();
    rec["geofences"] = json::array();

    // Price and currency.
    std::string currency = currency_of(profile);
    // When enabled, 12% of trips use EUR, 8% GBP and 6% CAD, and the rest the profile currency;
    // the price itself is not converted.
    if (mixed_currencies) {
        const int pick = dice.between(0, 99);
        if (pick < 12)
            currency = "EUR";
        else if (pick < 20)
            currency = "GBP";
        else if (pick < 26)
            currency = "CAD";
    }
    const Priced priced = price_trip(rates_for(vehicle), trip, miles, stops, minutes, dice);
    // Quote requests only occur on coming trips (4%), and 10% of the remaining trips are priced by
    // hand; autoRate is true only when neither applies.
    const bool quote_requested = !past && dice.chance(0.04);
    const bool manual = !quote_requested && dice.chance(0.1);
    rec["autoRate"] = !manual && !quote_requested;
    // commerce starts from the profile's (an empty object when that is not an object), then gets
    // the chosen currency, a default mile unit, and the first merchant's id or null when there are
    // no merchants.
    json commerce = profile.value("commerce", json::object());
    if (!commerce.is_object()) commerce = json::object();
    commerce["currency"] = currency;
    if (!commerce.contains("distanceUnit")) commerce["distanceUnit"] = "mi";
    const json merchant = catalog.merchants.empty() ? json() : catalog.merchants.front();
    commerce["merchantAccountId"] = merchant.is_object() ? merchant.value("id", json()) : json();
    rec["commerce"] = commerce;
    rec["currency"] = currency;
    // Manual and quote trips carry no computed fare: a single manual row holds the price, or a
    // null unit price and a rounded price of 0 for quote requests.
    if (manual || quote_requested) {
        rec["rateData"] = nullptr;
        rec["ratesPack"] = nullptr;
        json rows =
            json::array({{{"reference", trip == Trip::Hourly ? "Hourly service" : "Transfer"},
                          {"units", 1},
                          {"unitPrice", quote_requested ? json(nullptr) : json(priced.price)},
                          {"taxable", true}}});
        rec["manualRatesPack"] = {{"rateSpread", rows},
                                  {"roundedPrice", quote_requested ? 0.0 : priced.price}};
        rec["manualTaxes"] = {{"saleTax", {{"enabled", false}, {"value", 0}}},
                              {"creditCardFee", {{"enabled", false}, {"value", 0}}}};
    } else {
        // Automatic trips store the same fare object as rateData and ratesPack, with the extras
        // flags drawn above.
        json fare = {{"price", priced.price},
                     {"roundedPrice", priced.price},
                     {"rateSpread", priced.spread},
                     {"distanceUnit", "mi"},
                     {"calculationSignature", fmt::format("demo-{}", index)},
                     {"extras",
                      {{"childSeat", rec["childSeat"]},
                       {"accessible", rec["accessible"]},
                       {"meetAndGreet", rec["meetAndGreet"]},
                       {"petFriendly", rec["petFriendly"]}}}};
        rec["rateData"] = fare;
        rec["ratesPack"] = fare;
        rec["manualRatesPack"] = {{"rateSpread", json::array()}, {"roundedPrice", priced.price}};
    }
    // A quote request has no price yet, so price and generatedPrice are 0, which also skips the
    // payments below.
    const double price = quote_requested ? 0.0 : priced.price;
    rec["price"] = price;
    rec["generatedPrice"] = price;
    rec["gratuity"] = 0;
    rec["requestQuote"] = quote_requested;
    rec["quoteRequest"] = quote_requested;
    rec["quoteSentAt"] = nullptr;
    // A quarter of trips get a note, shown to the passenger and to all; the driver note stays
    // empty.
    const std::string note =
        dice.chance(0.25)
            ? dice.pick(std::vector<std::string>{
                  "Client prefers a quiet ride.", "Call on arrival, do not text.",
                  "Two large suitcases and a stroller.", "Corporate account: keep the receipt.",
                  "VIP: bottled water please."})
            : "";
    rec["notesForAll"] = note;
    rec["notesForDriver"] = "";
    rec["notes"] = json::array({{{"type", "passenger"}, {"label", "Passenger"}, {"text", note}},
                                {{"type", "driver"}, {"label", "Driver"}, {"text", ""}},
                                {{"type", "all"}, {"label", "For all"}, {"text", note}}});

    // Statuses, dispatch and trip progress.
    const bool cancelled = dice.chance(past ? 0.08 : 0.06);
    // The cancelled draw is made for every trip, even quote requests, so the draw sequence does
    // not depend on it; a quote request still takes precedence over cancellation.
    std::string reservation_status;
    // Quote requests fall back to the literal quoteRequested when the catalogue lacks that status;
    // the other statuses become null when missing.
    if (quote_requested) {
        reservation_status = catalog.status("reservation", "Quote Requested");
        if (reservation_status.empty()) reservation_status = "quoteRequested";
    } else if (cancelled) {
        reservation_status = catalog.status("reservation", "Cancelled");
    } else if (past) {
        // Past trips are Completed, or No show one time in 25; coming trips are Confirmed 82% of
        // the time, else Pending.
        reservation_status =
            catalog.status("reservation", dice.chance(0.04) ? "No show" : "Completed");
    } else {
        reservation_status =
            catalog.status("reservation", dice.chance(0.82) ? "Confirmed" : "Pending");
    }
    rec["reservationStatus"] =
        reservation_status.empty() ? json(nullptr) : json(reservation_status);
    // Dispatch: past trips were driven by an assigned driver; coming ones take the dispatch
    // states in turn, so that every state shows in the list.
    enum class Dispatch { Unassigned, Offered, Accepted, PreAssigned, Assigned, Direct, Flash };
    // Cancelled trips and quote requests stay Unassigned and use no dispatch turn.
    Dispatch dispatch = Dispatch::Unassigned;
    if (!cancelled && !quote_requested) {
        static constexpr Dispatch cycle[] = {
            Dispatch::Offered,    Dispatch::Accepted, Dispatch::Assigned, Dispatch::PreAssigned,
            Dispatch::Unassigned, Dispatch::Direct,   Dispatch::Flash,    Dispatch::Assigned};
        // Coming trips walk an eight-step cycle in which Assigned appears twice; past trips are
        // always Assigned.
        dispatch = past ? Dispatch::Assigned : cycle[rotation.dispatch++ % std::size(cycle)];
    }
    // Some of the Hudson Crown profile's coming trips are dispatched under its TLC base.
    const bool tlc_trip =
        !past && r::text_member(profile, "id") == "cp-hudson-crown" && index % 3 == 0;
    // Only coming trips of that one profile, and every third index of them, are TLC trips; the
    // snapshot is captured five days before the earlier of now and the pickup.
    if (tlc_trip) {
        rec["dispatchingBaseSnapshot"] = {{"baseLicenseNumber", "B03104"},
                                          {"legalBusinessName", "Hudson Crown Limousine LLC"},
                                          {"companyProfileId", profile.at("id")},
                                          {"capturedAt", std::min(now, pickup) - 5 * day_seconds}};
    }
    // Driver pay is 60% of the price, e.g. 90.00 on a 150.00 trip, and 0 for quote requests.
    const double amount = cents_rounded(price * 0.6);
    // Offers are dated a day before the pickup, but no later than 30 minutes before now.
    const std::int64_t offered_at = std::min(now - 1800, pickup - day_seconds);
    const json admin = {{"email", "admin@tovra.local"},
                        {"role", "company-admin"},
                        {"displayName", "Tovra Demo Company"}};
    // Recipients: drivers whose TLC licence and vehicle pass come first, so that assigned TLC
    // trips name one of them; the rest may still hold open offers.
    std::vector<json> drivers = catalog.linked_drivers;
    if (catalog.tlc_ready > 0) {
        // Rotates only the TLC-ready block so drivers[0] cycles through the ready drivers by
        // index: with 3 ready, index 7 puts the second ready driver first. Drivers after the block
        // keep their places.
        const auto turn = static_cast<std::size_t>(index) % catalog.tlc_ready;
        std::rotate(drivers.begin(), drivers.begin() + static_cast<std::ptrdiff_t>(turn),
                    drivers.begin() + static_cast<std::ptrdiff_t>(catalog.tlc_ready));
    }
    // Without linked drivers every state except Flash, which needs none, falls back to Unassigned,
    // so drivers[0] below always exists.
    if (drivers.empty() && dispatch != Dispatch::Flash) dispatch = Dispatch::Unassigned;
    // Status ids come from the catalogue's driver statuses; a missing one is stored as its plain
    // name.
    auto status_of = [&](const char* name) {
        auto id = catalog.status("driver", name);
        return id.empty() ? std::string(name) : id;
    };
    // Drivers accept and confirm; the dispatcher does the rest.
    auto by_driver = [](std::string_view state) {
        return state == "Accepted" || state == "Assigned";
    };
    // Creates one offer document in its first state and appends a timeline entry for each later
    // state, 15 minutes apart, made by the driver for Accepted and Assigned and by the admin
    // otherwise. The document id is taken out of the fields and kept as the write id in
    // out.offers, and the offer is returned without it.
    auto offer_for = [&](const json& driver, std::vector<const char*> states) {
        json offer = api::dispatch::offer_document(
            driver, json(), profile, status_of(states.front()), amount,
            "Please confirm within the hour.", admin, offered_at);
        for (std::size_t k = 1; k < states.size(); ++k) {
            offer["timeline"].push_back(
                {{"status", status_of(states[k])},
                 {"userInCharge", by_driver(states[k]) ? driver : admin},
                 {"timestamp", offered_at + static_cast<std::int64_t>(k) * 900}});
        }
        offer["status"] = status_of(states.back());
        const std::string id = offer["id"];
        offer.erase("id");
        out.offers.emplace_back(id, offer);
        return offer;
    };
    // Copies the driver identity members an offer carries onto the record's assignedDriver; both
    // lastname spellings are kept.
    auto assigned_person = [](const json& offer) {
        json person = json::object();
        for (const char* member : {"uid", "displayName", "name", "firstName", "lastname",
                                   "lastName", "email", "phone", "phones", "code", "role"}) {
            if (offer.contains(member)) person[member] = offer[member];
        }
        return person;
    };
    rec["driverStatus"] = status_of("Unassigned");
    rec["assignedDriver"] = nullptr;
    rec["driverAmount"] = nullptr;
    rec["offerComment"] = "";
    rec["directAssignment"] = false;
    rec["dispatcher"] = nullptr;
    rec["acceptedOffers"] = 0;
    rec["offeredCommunities"] = json::array();
    // Number of extra recipients after drivers[0]: 0 with one driver, 1 with two, and 2 with three
    // or more.
    const std::size_t others =
        drivers.size() > 1 ? std::min<std::size_t>(2, drivers.size() - 1) : 0;
    switch (dispatch) {
        case Dispatch::Unassigned:
            break;
        case Dispatch::Offered:
            // Open offers go to drivers[0] through drivers[others]; even indexes also list an
            // offered community.
            for (std::size_t k = 0; k <= others; ++k) offer_for(drivers[k], {"Offered"});
            rec["driverStatus"] = status_of("Offered");
            if (index % 2 == 0) rec["offeredCommunities"] = json::array({"cm-airport-pros"});
            break;
        case Dispatch::Accepted:
            // The first driver has accepted while the others still hold open offers; the record
            // still reads Offered, with one accepted offer.
            offer_for(drivers[0], {"Offered", "Accepted"});
            for (std::size_t k = 1; k <= others; ++k) offer_for(drivers[k], {"Offered"});
            rec["driverStatus"] = status_of("Offered");
            rec["acceptedOffers"] = 1;
            break;
        case Dispatch::PreAssigned:
        case Dispatch::Assigned: {
            const bool confirmed = dispatch == Dispatch::Assigned;
            // The chosen driver's timeline runs through Pre assigned and ends at Assigned when
            // confirmed; the other offers end Taken.
            std::vector<const char*> states = {"Offered", "Accepted", "Pre assigned"};
            if (confirmed) states.push_back("Assigned");
            const json chosen = offer_for(drivers[0], states);
            for (std::size_t k = 1; k <= others; ++k) offer_for(drivers[k], {"Offered", "Taken"});
            rec["driverStatus"] = status_of(confirmed ? "Assigned" : "Pre assigned");
            if (confirmed) {
                rec["assignedDriver"] = assigned_person(chosen);
                // For TLC trips the snapshot takes the driver's uid, TLC number and requested
                // vehicle from the chosen offer, with empty strings or null where the offer lacks
                // them.
                if (tlc_trip) {
                    const json vehicle = chosen.value("requestedVehicle", json::object());
                    rec["tlcAssignmentSnapshot"] = {
                        {"assignmentMode", "offer"},
                        {"driverUid", chosen["uid"]},
                        {"driverTlcLicenseNumber", chosen.value("tlcNumber", json(""))},
                        {"vehicleId", vehicle.value("id", json())},
                        {"vehiclePlate",
                         vehicle.value("mainInfo", json::object()).value("plate", json(""))},
                        {"baseNumber", "B03104"},
                        {"checkedAt", offered_at}};
                }
            }
            break;
        }
        case Dispatch::Direct: {
            // A direct assignment skips the offer round: one offer goes straight to Pre assigned,
            // and the record keeps the unassigned state it had before.
            offer_for(drivers[0], {"Pre assigned"});
            rec["driverStatus"] = status_of("Pre assigned");
            rec["directAssignment"] = true;
            rec["directAssignmentPreviousState"] = {{"driverStatus", status_of("Unassigned")},
                                                    {"directAssignment", false},
                                                    {"assignedDriver", nullptr},
                                                    {"driverAmount", nullptr},
                                                    {"offerComment", ""},
                                                    {"offers", json::array()}};
            break;
        }
        case Dispatch::Flash: {
            // Ad-hoc drivers of the TLC registry fixture with active licences and vehicles.
            const bool hannah = index % 2 == 0;
            const json flash = {
                {"name", hannah ? "Hannah Weiss" : "Luis Ortega"},
                {"displayName", hannah ? "Hannah Weiss" : "Luis Ortega"},
                {"email", hannah ? "hannah.weiss@mail.example" : "luis.ortega@mail.example"},
                {"phone", hannah ? "+1 646 555 0111" : "+1 347 555 0122"},
                {"driverAmount", amount},
                {"assignmentMode", "flash"},
                {"driverTlcLicenseNumber", hannah ? "5808901" : "5807890"},
                {"requestedVehicle",
                 {{"mainInfo", {{"plate", hannah ? "T772345C" : "T771234C"}}}}}};
            rec["driverStatus"] = status_of("Assigned");
            rec["assignedDriver"] = flash;
            rec["flashAssignment"] = flash;
            rec["tlcAssignmentSnapshot"] = {
                {"assignmentMode", "flash"},
                {"driverTlcLicenseNumber", flash["driverTlcLicenseNumber"]},
                {"officialDriverName", flash["name"]},
                {"vehiclePlate", flash["requestedVehicle"]["mainInfo"]["plate"]},
                {"baseNumber", hannah ? "B03104" : "B02870"},
                {"checkedAt", offered_at}};
            break;
        }
    }
    // Every dispatched trip records the driver pay; only flash assignments leave the offer comment
    // empty.
    if (dispatch != Dispatch::Unassigned) {
        rec["driverAmount"] = amount;
        rec["offerComment"] = dispatch == Dispatch::Flash ? "" : "Please confirm within the hour.";
    }
    json embedded = json::array();
    // The offers embedded on the record are summaries built with the id put back, in the order the
    // offers were created.
    for (const auto& [id, offer] : out.offers) {
        json copy = offer;
        copy["id"] = id;
        embedded.push_back(api::dispatch::offer_summary(copy));
    }
    rec["offers"] = embedded;
    const bool assigned = dispatch == Dispatch::Assigned || dispatch == Dispatch::Flash;
    // Only past assigned trips get Dropped off; all others have a null trip status.
    const std::string trip_status = past && assigned ? catalog.status("trip", "Dropped off") : "";
    rec["tripStatus"] = trip_status.empty() ? json(nullptr) : json(trip_status);

    // Bookkeeping times: booked 1 to 20 days ahead, never after the seeding instant.
    const std::int64_t created = std::min(
        now - 3600, pickup - dice.between(1, 20) * day_seconds + dice.between(0, 600) * 60);
    // created is 1 to 20 days before the pickup plus up to 10 hours, capped an hour before now;
    // e.g. a pickup tomorrow drawn as booked 3 days ahead is created about two days ago.
    rec["createdAt"] = created;
    // For a past trip, updatedAt is two hours after the pickup, capped at now and never before
    // creation; coming trips use their creation time.
    rec["updatedAt"] = std::min(now, std::max(created, past ? pickup + 2 * 3600 : created));
    // Every trip gets one creation log by the admin, under a fresh id.
    out.job_logs.emplace_back(
        new_document_id(),
        json{{"unixTimestamp", created},
             {"createdAt", created},
             {"type", "reservationCreated"},
             {"eventType", "reservationCreated"},
             {"eventLabel", "Reservation created"},
             {"createdBy", {{"email", "admin@tovra.local"}, {"role", "company-admin"}}}});
    // Past assigned trips get four progress logs with fixed event keys: 40 and 5 minutes before
    // the pickup, 4 minutes after it, and at drop-off.
    if (past && assigned) {
        out.job_logs.emplace_back(new_document_id(),
                                  job_log(pickup - 40 * 60, "atIamyJfP8XDbTfNuPNP", "On the way"));
        out.job_logs.emplace_back(new_document_id(),
                                  job_log(pickup - 5 * 60, "ppoEFhV1VL98AQhUBInf", "On location"));
        out.job_logs.emplace_back(
            new_document_id(),
            job_log(pickup + 4 * 60, "GyMszTAcBIYXgbsv3eLQ", "Passenger on board"));
        // Drop-off comes after the booked minutes for hourly trips, else after 2.4 minutes a mile
        // plus 10: 5.36 miles gives 12 + 10 = 22 minutes.
        const std::int64_t minutes_driven =
            trip == Trip::Hourly ? minutes : static_cast<int>(miles * 2.4) + 10;
        out.job_logs.emplace_back(
            new_document_id(),
            job_log(pickup + minutes_driven * 60, "EjzXPazPlo7b2WO1LvdH", "Dropped off"));
    }

    // Payments: most completed trips are paid, some partly, some refunded; cancelled ones may
    // carry a paid-then-refunded deposit.
    json transactions = json::array();
    // Quote requests (price 0) get no transactions. Payments are dated ten minutes after booking,
    // but no later than a minute before now.
    if (price > 0) {
        const bool card = dice.chance(0.75);
        const std::int64_t paid_at = std::min(now - 60, created + 600);
        const int kind = dice.between(0, 99);
        // On cancelled trips 35% carry a card deposit of 30% of the price, refunded in full three
        // days later but no later than 30 seconds before now.
        if (cancelled) {
            if (kind < 35) {
                const double deposit = cents_rounded(price * 0.3);
                transactions.push_back(
                    transaction(new_document_id(), deposit, currency, paid_at, true, merchant));
                json refund = {{"id", new_document_id()},
                               {"action", "refund"},
                               {"type", "refund"},
                               {"amount", deposit},
                               {"currency", currency},
                               {"status", "SUCCESS"},
                               {"refundedId", transactions[0]["id"]},
                               {"datetime", std::min(now - 30, paid_at + 3 * day_seconds)},
                               {"description", "Deposit refunded after cancellation"}};
                transactions.push_back(refund);
            }
        } else if (past ? kind < 70 : kind < 35) {
            transactions.push_back(
                transaction(new_document_id(), price, currency, paid_at, card, merchant));
            // 8% of fully paid past trips refund a fifth of the price a day after the pickup,
            // pointing back at the payment.
            if (past && dice.chance(0.08)) {  // a partial refund for a late pickup
                const double back = cents_rounded(price * 0.2);
                transactions.push_back({{"id", new_document_id()},
                                        {"action", "refund"},
                                        {"type", "refund"},
                                        {"amount", back},
                                        {"currency", currency},
                                        {"status", "SUCCESS"},
                                        {"refundedId", transactions[0]["id"]},
                                        {"datetime", std::min(now - 30, pickup + day_seconds)},
                                        {"description", "Partial refund: late pickup"}});
            }
        } else if (past ? kind < 85 : kind < 50) {
            // A partial payment collects 40% of the price, e.g. 60.00 of 150.00.
            transactions.push_back(transaction(new_document_id(), cents_rounded(price * 0.4),
                                               currency, paid_at, card, merchant));
        }
    }
    rec["transactions"] = transactions;
    rec["paymentStatus"] = nullptr;
    // paymentStatus is set only when payment_label gives a label and the catalogue has a payment
    // status of that name; otherwise it stays null.
    if (auto label = r::payment_label(rec)) {
        if (auto id = catalog.status("payment", *label); !id.empty()) rec["paymentStatus"] = id;
    }
    return out;
}

}  // namespace

// Seeds the demo reservations for company_uid and reports how many trips were written, how many
// are cancelled and how many carry payments; the first numbering error or write failure ends the
// run with a message.
tl::expected<SeededReservations, std::string> seed_reservations(store::Database& database,
                                                                firestore::Engine& engine,
                                                                const std::string& company_uid,
                                                                std::int64_t now_seconds) {
    Catalog catalog = read_catalog(engine, company_uid);
    // Checked before fill_gaps so that the default profile is written only when the tenant had
    // none.
    const bool has_profiles = !catalog.profiles.empty();
    fill_gaps(catalog);
    std::set<std::string> currencies;
    for (const auto& profile : catalog.profiles) currencies.insert(currency_of(profile));
    // Extra currencies are mixed in only when the profiles share a single currency; a tenant whose
    // profiles already differ keeps them as they are.
    const bool mixed_currencies = currencies.size() < 2;

    // Seeded from the day, so reseeding on the same day gives the same trips.
    Dice dice(static_cast<std::uint32_t>(now_seconds / day_seconds));
    Rotation rotation;
    std::vector<Generated> trips;
    // Trips are generated in index order; the shared Dice and Rotation make each trip depend on
    // all those before it.
    for (int i = 0; i < reservation_count; ++i)
        trips.push_back(generate(catalog, dice, rotation, i, now_seconds, mixed_currencies));
    // Numbers follow booking order, as the company API would have given them.
    std::stable_sort(trips.begin(), trips.end(), [](const Generated& a, const Generated& b) {
        // The sort is stable, so trips created in the same second keep their generation order.
        return a.record["createdAt"].get<std::int64_t>() <
               b.record["createdAt"].get<std::int64_t>();
    });

    SeededReservations seeded;
    std::vector<firestore::Write> writes;
    // The company API only books for the company's own profiles, so a stand-in profile must exist
    // for the demo trips to be duplicated or edited.
    if (!has_profiles) {
        // The profile id becomes the document path and is removed from the stored fields.
        json profile = catalog.profiles.front();
        profile.erase("id");
        writes.push_back(firestore::set_write("users/" + company_uid + "/company-profiles/" +
                                                  catalog.profiles.front()["id"].get<std::string>(),
                                              firestore::plain_to_fields(profile)));
    }
    // A trip's writes stay in one batch.
    api::BatchedCommitter batches(engine, writes_per_batch);
    // Wraps a commit error into the message seed_reservations returns.
    auto unwritten = [](const std::string& why) {
        return tl::unexpected(fmt::format("Unable to write the demo reservations: {}", why));
    };
    // std::exchange hands over the queued writes and leaves writes empty for the next trip.
    if (auto written = batches.add(std::exchange(writes, {})); !written)
        return unwritten(written.error());
    for (auto& trip : trips) {
        // Numbers are taken from the database in sorted booking order; a numbering failure returns
        // at once through TRY.
        auto number = TRY(r::next_reservation_number(database, company_uid));
        json& record = trip.record;
        record["readableId"] = number;
        record["userReservationTenantUid"] = company_uid;
        record["ownerUserId"] = company_uid;
        const std::string id = new_document_id();
        const std::string path = r::reservation_path(company_uid, id);
        // The record and job logs are converted with reservation_fields, while offers go through
        // plain_to_fields.
        writes.push_back(firestore::set_write(path, r::reservation_fields(record)));
        for (auto& [offer_id, offer] : trip.offers) {
            writes.push_back(firestore::set_write(path + "/offers/" + offer_id,
                                                  firestore::plain_to_fields(offer)));
        }
        for (auto& [log_id, log] : trip.job_logs) {
            writes.push_back(
                firestore::set_write(path + "/job-logs/" + log_id, r::reservation_fields(log)));
        }
        ++seeded.reservations;
        // A trip counts as cancelled only when the catalogue has a Cancelled status and the record
        // carries it; without that status no trip is counted.
        if (r::same_name(r::text_member(record, "reservationStatus"),
                         catalog.status("reservation", "Cancelled")) &&
            !catalog.status("reservation", "Cancelled").empty()) {
            ++seeded.cancelled;
        }
        if (!record["transactions"].empty()) ++seeded.with_payments;
        if (auto written = batches.add(std::exchange(writes, {})); !written)
            return unwritten(written.error());
    }
    // Sends whatever the last add left queued; a failure here also ends the run with the message.
    if (auto written = batches.flush(); !written) return unwritten(written.error());
    return seeded;
}

}  // namespace lc::cli
