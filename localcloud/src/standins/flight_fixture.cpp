/*
 * Loads the embedded flight schedule and turns a scheduled flight into the flightPack a
 * reservation stores. parse checks the JSON, keeps airports by their key with a timezone copy of
 * tz, and keeps flights in file order after checking their members and airport references;
 * fixture() does this once into a static. find matches airline code and number loosely;
 * flight_pack converts the flight's local wall times to Unix seconds using each airport's zone,
 * assembles the schedule, then derives a live status from now: cancelled, diverted, landed or en
 * route. Before departure, an ordinary flight gets no live member.
 */
#include "standins/flight_fixture.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "standins/fixture_files.hpp"

namespace lc::standins::flights {

namespace {

using nlohmann::json;

// A missing or non-string member reads as empty, so the checks treat both as absent.
std::string text_of(const json& object, std::string_view member) {
    auto it = object.find(member);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Each byte goes through unsigned char so bytes above 127 are valid input to std::toupper.
std::string upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// At least one character is kept: "0404" becomes "404", "000" becomes "0".
std::string_view without_leading_zeros(std::string_view number) {
    while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
    return number;
}

// The schedule's airport object, in the members Part readers look for.
json schedule_airport(const json& airport) {
    // parse requires icao, iata, name, city, country and tz on every airport, so each member read
    // here exists for airports that passed it.
    return {{"code_icao", airport["icao"]}, {"code_iata", airport["iata"]},
            {"icao", airport["icao"]},      {"iata", airport["iata"]},
            {"code", airport["icao"]},      {"name", airport["name"]},
            {"city", airport["city"]},      {"country", airport["country"]},
            {"timezone", airport["tz"]},    {"tz", airport["tz"]}};
}

}  // namespace

// Stops at the first problem and answers its message; nothing is kept from a fixture that fails.
tl::expected<FlightFixture, std::string> FlightFixture::parse(std::string_view text) {
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object() || !document.value("airports", json()).is_object() ||
        !document.value("flights", json()).is_array()) {
        return tl::unexpected(std::string("the fixture needs \"airports\" and \"flights\""));
    }
    FlightFixture fixture;
    // Airports are stored under the document's key, not their icao member; every later lookup,
    // including the reference checks below, goes by that key.
    for (const auto& [icao, airport] : document["airports"].items()) {
        for (const char* member : {"icao", "iata", "name", "city", "country", "tz"}) {
            if (text_of(airport, member).empty())
                return tl::unexpected(fmt::format("airport {} has no \"{}\"", icao, member));
        }
        json entry = airport;
        entry["timezone"] = airport["tz"];
        fixture.airports_[icao] = entry;
    }
    for (const auto& flight : document["flights"]) {
        for (const char* member : {"airline", "iata", "icao", "number", "origin", "destination",
                                   "departureLocal", "arrivalLocal"}) {
            if (text_of(flight, member).empty())
                return tl::unexpected(fmt::format("a flight has no \"{}\"", member));
        }
        // divertedTo is optional: an empty or missing value skips the check, but a named airport
        // must exist.
        for (const char* member : {"origin", "destination", "divertedTo"}) {
            auto code = text_of(flight, member);
            if (!code.empty() && !fixture.airports_.contains(code))
                return tl::unexpected(fmt::format("flight {}{} names unknown airport {}",
                                                  text_of(flight, "iata"),
                                                  text_of(flight, "number"), code));
        }
        // Flights are kept as written, in file order, so find answers the first matching entry.
        fixture.flights_.push_back(flight);
    }
    return fixture;
}

const FlightFixture& FlightFixture::fixture() {
    // A function-local static is initialised once even with concurrent callers; a broken fixture
    // is reported on stderr and leaves an empty fixture, so find answers nullptr and flights() is
    // empty.
    static const FlightFixture fixture = [] {
        auto parsed = parse(flight_fixture_source());
        if (!parsed) {
            std::fprintf(stderr, "The flight fixture is broken: %s\n", parsed.error().c_str());
            return FlightFixture{};
        }
        return std::move(*parsed);
    }();
    return fixture;
}

const json* FlightFixture::find(std::string_view airline_code, std::string_view number) const {
    const std::string code = upper(airline_code);
    const std::string_view wanted = without_leading_zeros(number);
    for (const auto& flight : flights_) {
        // Both sides are upper-cased and stripped of leading zeros, so "xyz" with "0404" matches
        // an entry with icao "XYZ" and number "404".
        if ((upper(text_of(flight, "iata")) == code || upper(text_of(flight, "icao")) == code) &&
            without_leading_zeros(text_of(flight, "number")) == wanted) {
            return &flight;
        }
    }
    return nullptr;
}

std::optional<json> FlightFixture::airport(std::string_view icao) const {
    auto it = airports_.find(std::string(icao));
    if (it == airports_.end()) return std::nullopt;
    // Answers a copy of the stored airport object.
    return *it;
}

tl::expected<json, std::string> FlightFixture::flight_pack(const json& flight,
                                                           std::string_view departure_date,
                                                           std::int64_t now) const {
    auto origin = airport(text_of(flight, "origin"));
    auto destination = airport(text_of(flight, "destination"));
    if (!origin || !destination) return tl::unexpected(std::string("unknown airport"));
    // Departure is placed in the origin's zone, arrival in the destination's zone, with
    // arrivalDayOffset (default 0) passed along for arrivals on a later local date.
    auto departure =
        local_to_unix(departure_date, text_of(flight, "departureLocal"), text_of(*origin, "tz"));
    auto arrival = local_to_unix(departure_date, text_of(flight, "arrivalLocal"),
                                 text_of(*destination, "tz"), flight.value("arrivalDayOffset", 0));
    if (!departure || !arrival)
        return tl::unexpected(
            fmt::format("cannot place {} on {}", text_of(flight, "number"), departure_date));
    const std::string number = text_of(flight, "number");
    json schedule = {{"scheduled_out", *departure},
                     {"scheduled_in", *arrival},
                     {"departuretime", *departure},
                     {"arrivaltime", *arrival},
                     {"origin", schedule_airport(*origin)},
                     {"destination", schedule_airport(*destination)},
                     {"terminal_origin", flight.value("terminal_origin", "")},
                     {"gate_origin", flight.value("gate_origin", "")},
                     {"terminal_destination", flight.value("terminal_destination", "")},
                     {"gate_destination", flight.value("gate_destination", "")},
                     {"baggage_claim", flight.value("baggage_claim", "")}};
    // ident joins the ICAO code and number: icao "XYZ" with number "404" gives "XYZ404".
    json pack = {{"airline", flight["airline"]},
                 {"number", number},
                 {"iata", flight["iata"]},
                 {"icao", flight["icao"]},
                 {"ident", fmt::format("{}{}", text_of(flight, "icao"), number)},
                 {"departuretime", *departure},
                 {"diverted", false},
                 {"schedule", schedule},
                 {"originAirport", *origin},
                 {"destinationAirport", *destination}};
    const std::string status = text_of(flight, "status");
    // A cancelled flight always gets live, whatever now is, and never gets actual times.
    if (status == "cancelled") {
        pack["live"] = {{"status", "Cancelled"},
                        {"statusText", "Cancelled"},
                        {"cancelled", true},
                        {"scheduleddeparturetime", *departure},
                        {"scheduledarrivaltime", *arrival},
                        {"originName", (*origin)["name"]},
                        {"destinationName", (*destination)["name"]}};
        return pack;
    }
    json live = {{"scheduleddeparturetime", *departure},
                 {"scheduledarrivaltime", *arrival},
                 {"originName", (*origin)["name"]},
                 {"destinationName", (*destination)["name"]},
                 {"cancelled", false}};
    // Once departed, pushback is 6 minutes and takeoff 18 minutes after schedule: departure 1000
    // gives actual_out 1360 and actual_off 2080.
    if (now >= *departure) {
        live["actual_out"] = *departure + 6 * 60;
        live["actual_off"] = *departure + 18 * 60;
    }
    if (status == "diverted") {
        auto diverted_to = airport(text_of(flight, "divertedTo"));
        // The diverted arrival time is read in the diversion airport's zone, with the same day
        // offset as the planned arrival.
        auto diverted_arrival = local_to_unix(
            departure_date, text_of(flight, "divertedArrivalLocal"),
            diverted_to ? text_of(*diverted_to, "tz") : "", flight.value("arrivalDayOffset", 0));
        // A diverted flight without a known divertedTo airport or a placeable arrival time makes
        // the whole pack fail.
        if (!diverted_to || !diverted_arrival)
            return tl::unexpected(fmt::format("flight {} has no diverted arrival", number));
        pack["diverted"] = true;
        pack["divertedDestinationAirport"] = *diverted_to;
        json diverted_live = {
            {"status", "Diverted"},
            {"statusText", fmt::format("Diverted to {}", text_of(*diverted_to, "iata"))},
            {"cancelled", false},
            {"destination", *diverted_to},
            {"estimated_on", *diverted_arrival}};
        // Once the diverted arrival has passed, the diverted status reads as landed.
        if (now >= *diverted_arrival) {
            diverted_live["actual_on"] = *diverted_arrival;
            diverted_live["statusText"] =
                fmt::format("Landed at {}", text_of(*diverted_to, "iata"));
        }
        // The main live status keeps "Diverted to" even after landing; only divertedLive switches
        // to "Landed at". A diverted flight gets both members at any time.
        live["statusText"] = fmt::format("Diverted to {}", text_of(*diverted_to, "iata"));
        pack["live"] = live;
        pack["divertedLive"] = diverted_live;
        return pack;
    }
    if (now >= *arrival) {
        // Landing is set 4 minutes ahead of schedule: arrival 5000 gives actual_on 4760.
        live["actual_on"] = *arrival - 4 * 60;
        live["statusText"] = "Landed";
    } else if (now >= *departure) {
        // Between departure and arrival the scheduled arrival is the estimate.
        live["estimated_on"] = *arrival;
    }
    // Before departure live is left out entirely, so the pack carries only the schedule.
    if (now >= *departure) pack["live"] = live;
    return pack;
}

}  // namespace lc::standins::flights
