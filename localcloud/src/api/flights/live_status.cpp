/*
 * Computes a flight's live status from the schedule fixture and a clock. Whitespace is dropped
 * from the code, which is then matched to a schedule entry by trying a two-character and then a
 * three-character airline prefix. The fixture supplies packs for the UTC days before, of and after
 * the given instant; the one whose departure is closest is kept. Its live part gets names and
 * schedule times, plus a status for cancelled, not yet departed, diverted, landed or departed.
 */
#include "api/flights/live_status.hpp"

#include <fmt/format.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace lc::api::flights {

namespace {

using nlohmann::json;

std::string without_spaces(std::string_view code) {
    std::string out;
    for (char c : code) {
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

// The schedule entry: the airline code is two (IATA) or three (ICAO) characters, the rest the
// number.
const json* find_flight(const standins::flights::FlightFixture& fixture, const std::string& code) {
    // "DAL0404" at split 2 leaves "L0404", which is not all digits, so it is skipped; split 3
    // gives airline DAL and number 0404. A code no longer than the split, such as "DL", skips both
    // and yields nullptr.
    for (std::size_t split : {2u, 3u}) {
        if (code.size() <= split) continue;
        const std::string_view number = std::string_view(code).substr(split);
        if (number.find_first_not_of("0123456789") != std::string_view::npos) continue;
        if (const auto* flight = fixture.find(std::string_view(code).substr(0, split), number))
            return flight;
    }
    return nullptr;
}

std::string utc_date(std::int64_t seconds) {
    // floor, rather than truncation, keeps instants before 1970 on the right day.
    const auto days = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds{std::chrono::seconds{seconds}});
    const std::chrono::year_month_day date{days};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

// An absent or non-numeric member reads as 0.
std::int64_t number_of(const json& object, const char* member) {
    return object.contains(member) && object[member].is_number()
               ? object[member].get<std::int64_t>()
               : 0;
}

}  // namespace

tl::expected<json, std::string> live_status(const standins::flights::FlightFixture& fixture,
                                            std::string_view flight_code,
                                            std::int64_t departure_seconds, std::int64_t now) {
    const std::string code = without_spaces(flight_code);
    // Values above 100,000,000,000 are read as milliseconds, so 1,700,000,000,000 becomes
    // 1,700,000,000.
    if (departure_seconds > 100'000'000'000) departure_seconds /= 1000;
    const json* flight = find_flight(fixture, code);
    if (flight == nullptr)
        return tl::unexpected(fmt::format("No flight {} is in the schedule", code));

    // The day the flight leaves, in the origin's zone: of the days around the given instant,
    // the one whose departure lies closest to it.
    std::optional<json> pack;
    std::int64_t best = 0;
    // Trying a day each way covers origins whose local day differs from the UTC day. The strict <
    // keeps the earlier shift on a tie.
    for (int shift : {-1, 0, 1}) {
        auto candidate =
            fixture.flight_pack(*flight, utc_date(departure_seconds + shift * 86400), now);
        if (!candidate) continue;
        const std::int64_t distance =
            std::llabs(number_of(*candidate, "departuretime") - departure_seconds);
        if (!pack || distance < best) {
            pack = std::move(*candidate);
            best = distance;
        }
    }
    if (!pack) return tl::unexpected(fmt::format("Flight {} cannot be placed on that day", code));

    // The schedule times are copied into both the scheduled and the filed members.
    const json& schedule = (*pack)["schedule"];
    const std::int64_t departure = number_of(schedule, "departuretime");
    const std::int64_t arrival = number_of(schedule, "arrivaltime");
    json live = pack->value("live", json::object());
    live["ident"] = (*pack)["ident"];
    live["airline"] = (*pack)["airline"];
    live["flightNumber"] = fmt::format("{}{}", (*pack)["iata"].get<std::string>(),
                                       (*pack)["number"].get<std::string>());
    live["origin"] = (*pack)["originAirport"].value("iata", "");
    live["originName"] = (*pack)["originAirport"].value("name", "");
    live["destination"] = (*pack)["destinationAirport"].value("iata", "");
    live["destinationName"] = (*pack)["destinationAirport"].value("name", "");
    for (const char* member : {"scheduleddeparturetime", "fileddeparturetime"})
        live[member] = departure;
    for (const char* member : {"scheduledarrivaltime", "filedarrivaltime"}) live[member] = arrival;
    // Ensures the answer carries cancelled even when the fixture's live part omits it.
    live["cancelled"] = live.value("cancelled", false);

    std::string status;
    // Cancellation is checked before the clock, so a cancelled flight reads Cancelled at any now.
    if (live["cancelled"] == true) {
        status = "Cancelled";
    } else if (now < departure) {
        status = "Scheduled";
        live["statusText"] = "Scheduled";
        live["estimateddeparturetime"] = departure;
        live["estimatedarrivaltime"] = arrival;
    } else {
        // Without actual_off, the actual departure is the scheduled one.
        live["actualdeparturetime"] = live.value("actual_off", departure);
        // A diverted flight takes its status text, destination and arrival times from the diverted
        // data, replacing the scheduled destination.
        if (pack->value("diverted", false)) {
            const json& diverted = (*pack)["divertedLive"];
            status = "Diverted";
            live["statusText"] = diverted["statusText"];
            live["destination"] = (*pack)["divertedDestinationAirport"].value("iata", "");
            live["destinationName"] = (*pack)["divertedDestinationAirport"].value("name", "");
            live["estimated_on"] = diverted["estimated_on"];
            live["estimatedarrivaltime"] = diverted["estimated_on"];
            if (diverted.contains("actual_on")) {
                live["actual_on"] = diverted["actual_on"];
                live["actualarrivaltime"] = diverted["actual_on"];
            }
        } else if (live.contains("actual_on")) {
            status = "Landed";
            live["actualarrivaltime"] = live["actual_on"];
        } else {
            status = "Departed";
            live["statusText"] = "Departed";
            live["estimatedarrivaltime"] = live.value("estimated_on", arrival);
        }
    }
    live["status"] = status;
    // Fills statusText only where no branch set one, as for Cancelled and Landed.
    if (!live.contains("statusText")) live["statusText"] = status;
    return live;
}

}  // namespace lc::api::flights
