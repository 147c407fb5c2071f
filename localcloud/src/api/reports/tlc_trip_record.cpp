// The TLC trip-record rules, kept in step with app/reports/tlcTripRecord.ts (read that file
// beside this one: the functions carry the same names and order).
#include "api/reports/tlc_trip_record.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <vector>

#include "text.hpp"

namespace lc::api::reports {

namespace {

using nlohmann::json;

// ---- Values ----

const json& null_json() {
    // One shared null returned by reference for absent values, so callers can hold a const json&
    // without a dangling temporary.
    static const json null_value;
    return null_value;
}

// A non-object or a missing name gives the shared null, so lookups chain through any shape without
// throwing.
const json& member(const json& object, std::string_view name) {
    if (!object.is_object()) return null_json();
    auto it = object.find(name);
    return it == object.end() ? null_json() : *it;
}

bool present(const json& value) {
    return !value.is_null();
}

// "A, else B": absent, null, the empty text, 0 and false are skipped.
bool truthy(const json& value) {
    // NaN also counts as false; arrays and objects count as true even when empty.
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        const double number = value.get<double>();
        return number != 0 && !std::isnan(number);
    }
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return true;
}

// Returns the first truthy value in order, else null; {"", 0, "x"} gives "x".
const json& or_else(std::initializer_list<const json*> values) {
    for (const json* value : values)
        if (truthy(*value)) return *value;
    return null_json();
}

// A dotted path of plain members; a list at the end gives its first item.
const json& read_path(const json& root, std::string_view path) {
    // Each step goes through member, so a non-object part-way along ends in null. Example: "a.b"
    // on {a:{b:[5,6]}} gives 5, and on {a:{b:[]}} gives null.
    const json* current = &root;
    while (!path.empty()) {
        const auto dot = path.find('.');
        current = &member(*current, path.substr(0, dot));
        if (current->is_null()) return null_json();
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    if (current->is_array()) return current->empty() ? null_json() : current->front();
    return *current;
}

// A non-text value gives empty text rather than its written form.
std::string trimmed_text(const json& value) {
    return value.is_string() ? trimmed(value.get_ref<const std::string&>()) : std::string();
}

// Plain substring test; callers lower- or upper-case both sides first.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A number as the workspace writes it (integers without a decimal point).
std::string number_text(double number) {
    // Whole numbers below 1e15 print without a decimal point, so 42.0 gives "42"; other values use
    // fmt's shortest form, so 2.5 gives "2.5".
    if (std::floor(number) == number && std::fabs(number) < 1e15)
        return fmt::format("{}", static_cast<std::int64_t>(number));
    return fmt::format("{}", number);
}

// A value as a column text: texts as they are, numbers and booleans written out.
std::string column_text(const json& value) {
    // Arrays and objects fall through to their JSON text.
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return number_text(value.get<double>());
    return value.dump();
}

// Empty text is not digits, so it falls through to the other readers.
bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool is_numeric_text(const std::string& text) {
    // Accepts an optional minus, digits and an optional fraction; a plus sign, exponent or
    // surrounding spaces fail.
    static const std::regex numeric(R"(^-?\d+(\.\d+)?$)");
    return std::regex_match(text, numeric);
}

// "Number of X": the leading decimal number of a text (leading white space allowed).
std::optional<double> number_of(const json& value) {
    // Numbers must be finite. For text, only a number at the start counts: "12.5 USD" gives 12.5,
    // "USD 12" gives nothing, and "1e400" overflows to infinity and gives nothing.
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    static const std::regex leading(R"(^\s*([-+]?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?))");
    std::smatch match;
    const std::string& text = value.get_ref<const std::string&>();
    if (!std::regex_search(text, match, leading)) return std::nullopt;
    const double number = std::strtod(match[1].str().c_str(), nullptr);
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// ---- Time ----

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Days since the Unix epoch for a civil date, through chrono's proleptic Gregorian calendar;
    // the caller validates the date.
    return std::chrono::sys_days(std::chrono::year(static_cast<int>(year)) /
                                 std::chrono::month(month) / std::chrono::day(day))
        .time_since_epoch()
        .count();
}

// The Unix second at which New York's daylight saving time starts and ends in a year (the US
// rules since 2007, and those of 1987-2006 before).
std::pair<std::int64_t, std::int64_t> new_york_dst_bounds(int year) {
    using namespace std::chrono;
    // Weekday subtraction in chrono wraps modulo 7, so the offset is 0 to 6 days to the month's
    // first Sunday; whole weeks are then added. Example: if the 1st is a Friday the offset is 2,
    // so the second Sunday is the 10th.
    auto nth_sunday = [year](unsigned month, unsigned nth) {
        const sys_days first = sys_days(std::chrono::year(year) / std::chrono::month(month) / 1);
        const weekday first_day(first);
        const auto offset = (Sunday - first_day).count();
        return (first + days(offset + 7 * (nth - 1))).time_since_epoch().count();
    };
    // Steps back from the month's last day by its distance past Sunday; a last day that is itself
    // a Sunday is kept.
    auto last_sunday = [year](unsigned month) {
        const sys_days last =
            sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::last);
        const weekday last_day(last);
        return (last - (last_day - Sunday)).time_since_epoch().count();
    };
    // Daylight time runs from 07:00 UTC on the start Sunday to 06:00 UTC on the end Sunday, as
    // half-open bounds in Unix seconds.
    std::int64_t start_day = 0, end_day = 0;
    if (year >= 2007) {
        start_day = nth_sunday(3, 2);
        end_day = nth_sunday(11, 1);
    } else {
        start_day = nth_sunday(4, 1);
        end_day = last_sunday(10);
    }
    // 02:00 EST = 07:00 UTC; 02:00 EDT = 06:00 UTC.
    return {start_day * 86400 + 7 * 3600, end_day * 86400 + 6 * 3600};
}

// A New York wall-clock reading split into fields for the date and time formatters.
struct Wall {
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

// Floor division keeps instants before the epoch on the earlier second and day, so seconds_of_day
// never goes negative.
Wall new_york_wall(std::int64_t milliseconds) {
    using namespace std::chrono;
    const std::int64_t utc_seconds =
        static_cast<std::int64_t>(std::floor(static_cast<double>(milliseconds) / 1000.0));
    const auto utc_days =
        static_cast<std::int64_t>(std::floor(static_cast<double>(utc_seconds) / 86400.0));
    const year_month_day utc_date{sys_days(days(utc_days))};
    // The bounds come from the UTC year; around New Year the local year can differ, but both years
    // put that instant in standard time, so the offset is the same.
    const auto [start, end] = new_york_dst_bounds(static_cast<int>(utc_date.year()));
    // Example: 12:00 UTC on a July day falls inside daylight time and gives 08:00 local; the same
    // hour in January gives 07:00.
    const std::int64_t offset = (utc_seconds >= start && utc_seconds < end) ? -4 * 3600 : -5 * 3600;
    const std::int64_t local = utc_seconds + offset;
    const auto local_days =
        static_cast<std::int64_t>(std::floor(static_cast<double>(local) / 86400.0));
    const std::int64_t seconds_of_day = local - local_days * 86400;
    const year_month_day date{sys_days(days(local_days))};
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<unsigned>(seconds_of_day / 3600),
            static_cast<unsigned>(seconds_of_day % 3600 / 60),
            static_cast<unsigned>(seconds_of_day % 60)};
}

// ISO 8601 texts: a date, or a date and time with an optional fraction and zone ("Z" or an
// offset). A text without a zone is read as UTC here (the server has no user's clock).
std::optional<std::int64_t> read_iso_text(const std::string& text) {
    // Accepts a date alone, or a date with T or a space and hh:mm, optional seconds, up to nine
    // fraction digits and a zone of Z or ±hh[:]mm. A text with no zone is read as UTC.
    static const std::regex iso(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?(Z|[+-]\d{2}:?\d{2})?$)");
    std::smatch match;
    if (!std::regex_match(text, match, iso)) return std::nullopt;
    const int year = std::stoi(match[1]);
    const unsigned month = static_cast<unsigned>(std::stoi(match[2]));
    const unsigned day = static_cast<unsigned>(std::stoi(match[3]));
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    // Impossible days such as the 30th of February are refused by ok() rather than rolled over.
    if (!date.ok()) return std::nullopt;
    const int hour = match[4].matched ? std::stoi(match[4]) : 0;
    const int minute = match[5].matched ? std::stoi(match[5]) : 0;
    const int second = match[6].matched ? std::stoi(match[6]) : 0;
    // An hour of 24, a minute of 60 or a leap second of 60 is refused.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    std::int64_t milliseconds = 0;
    // The fraction is padded with zeros and cut to three digits: ".5" gives 500 ms and ".123456"
    // gives 123 ms.
    if (match[7].matched) milliseconds = std::stoll((match[7].str() + "00").substr(0, 3));
    std::int64_t offset_seconds = 0;
    // The offset is subtracted to reach UTC: 10:00+02:00 becomes 08:00 UTC, and -0500 is read the
    // same way as -05:00 once the colon is removed.
    if (match[8].matched && match[8].str() != "Z") {
        std::string zone = match[8].str();
        zone.erase(std::remove(zone.begin(), zone.end(), ':'), zone.end());
        const int sign = zone[0] == '-' ? -1 : 1;
        offset_seconds =
            sign * (std::stoi(zone.substr(1, 2)) * 3600 + std::stoi(zone.substr(3, 2)) * 60);
    }
    const std::int64_t seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 +
                                 minute * 60 + second - offset_seconds;
    return seconds * 1000 + milliseconds;
}

// ---- Job logs ----

struct TimedLog {
    // `log` points into the reservation's reportJobLogs, so the reservation must outlive the list;
    // `time` is empty when no timestamp can be read, and `position` is the log's index in the
    // stored list.
    const json* log;
    std::optional<std::int64_t> time;
    std::size_t position;
};

// Each list holds one stored status id and the lower-case wordings that mark the same state; they
// are compared with trimmed, lower-cased log values.
const std::vector<std::string> passenger_on_board = {"gymsztacbiyxgbsv3elq", "passenger on board"};
const std::vector<std::string> dropped_off = {"ejzxpazplo7b2wo1lvdh", "dropped off"};
const std::vector<std::string> on_location = {"ppoefhv1vl98aqhubinf", "on location", "on_location"};

// Reads tripStatus, type and status in that order. An object contributes its first truthy id,
// status or value, a text is trimmed and lower-cased, and a number is written as number_text;
// anything else is skipped, so a log gives zero to three values.
std::vector<std::string> status_values(const json& log) {
    std::vector<std::string> values;
    for (const char* name : {"tripStatus", "type", "status"}) {
        const json* value = &member(log, name);
        if (value->is_object())
            value = &or_else(
                {&member(*value, "id"), &member(*value, "status"), &member(*value, "value")});
        if (value->is_string())
            values.push_back(lower_ascii(trimmed(value->get<std::string>())));
        else if (value->is_number())
            values.push_back(lower_ascii(number_text(value->get<double>())));
    }
    return values;
}

// True when any of the log's status values is in the wanted list.
bool has_status(const json& log, const std::vector<std::string>& wanted) {
    for (const auto& value : status_values(log))
        if (std::find(wanted.begin(), wanted.end(), value) != wanted.end()) return true;
    return false;
}

// Non-object entries are skipped; a log's time comes from unixTimestamp, else from createdAt. The
// stable sort puts timed logs in ascending time, puts untimed logs after all of them, and keeps
// the stored order among ties.
std::vector<TimedLog> sorted_logs(const json& reservation) {
    std::vector<TimedLog> logs;
    const json& list = member(reservation, "reportJobLogs");
    if (!list.is_array()) return logs;
    std::size_t position = 0;
    for (const auto& log : list) {
        if (!log.is_object()) continue;
        logs.push_back(
            {&log,
             read_instant(or_else({&member(log, "unixTimestamp"), &member(log, "createdAt")})),
             position++});
    }
    std::stable_sort(logs.begin(), logs.end(), [](const TimedLog& a, const TimedLog& b) {
        // a sorts before b only when a has a time and b has none; two untimed logs compare equal
        // and keep their order.
        if (!a.time || !b.time) return a.time.has_value() && !b.time.has_value();
        return *a.time < *b.time;
    });
    return logs;
}

// Picks which trip end a lookup concerns: passenger-on-board logs and pickup fields, or
// dropped-off logs and dropoff fields.
enum class Side { Pickup, Dropoff };

// The earliest timed log with the side's status; an untimed log is never chosen.
const TimedLog* side_log(const std::vector<TimedLog>& logs, Side side) {
    const auto& wanted = side == Side::Pickup ? passenger_on_board : dropped_off;
    for (const auto& entry : logs)
        if (entry.time && has_status(*entry.log, wanted)) return &entry;
    return nullptr;
}

// Every timed on-location log, earliest first.
std::vector<const TimedLog*> on_location_logs(const std::vector<TimedLog>& logs) {
    std::vector<const TimedLog*> found;
    for (const auto& entry : logs)
        if (entry.time && has_status(*entry.log, on_location)) found.push_back(&entry);
    return found;
}

// ---- Instants ----

const json& raw_path(const json& root, std::string_view path) {
    // Same walk as read_path, but a list at the end is returned as it is.
    const json* current = &root;
    while (!path.empty()) {
        const auto dot = path.find('.');
        current = &member(*current, path.substr(0, dot));
        if (current->is_null()) return null_json();
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return *current;
}

// An explicit tlcTripEvents instant wins over any job log.
std::optional<std::int64_t> actual_instant(const json& reservation,
                                           const std::vector<TimedLog>& logs, Side side) {
    const char* path = side == Side::Pickup ? "tlcTripEvents.actualPickupAtUnix"
                                            : "tlcTripEvents.actualDropoffAtUnix";
    if (auto instant = read_instant(raw_path(reservation, path))) return instant;
    if (const TimedLog* log = side_log(logs, side)) return log->time;
    return std::nullopt;
}

// A number up to 1000 is read as minutes and a larger one as seconds: 45 gives 2700 s and 3600
// gives 3600 s. Text ending in s or S is read as seconds ("90s" gives 90); other numeric text goes
// through the number rule, so "45" gives 2700. Negative or non-finite values give nothing.
std::optional<double> trip_duration_seconds(const json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || number < 0) return std::nullopt;
        return number > 1000 ? number : number * 60;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = trimmed(value.get<std::string>());
    static const std::regex seconds_text(R"(^[\d.]+[sS]$)");
    if (std::regex_match(text, seconds_text)) {
        char* end = nullptr;
        const std::string digits = text.substr(0, text.size() - 1);
        const double seconds = std::strtod(digits.c_str(), &end);
        // strtod must consume every character before the s, so "1.2.3s" is refused.
        if (end != digits.c_str() + digits.size() || !std::isfinite(seconds)) return std::nullopt;
        return seconds;
    }
    if (is_numeric_text(text))
        return trip_duration_seconds(json(std::strtod(text.c_str(), nullptr)));
    return std::nullopt;
}

// The actual pickup instant if known, else the reservation's day, in seconds, times 1000; a day of
// zero or less gives nothing.
std::optional<std::int64_t> pickup_instant(const json& reservation,
                                           const std::vector<TimedLog>& logs) {
    if (auto actual = actual_instant(reservation, logs, Side::Pickup)) return actual;
    const json& day = member(reservation, "day");
    if (day.is_number() && day.get<double>() > 0)
        return static_cast<std::int64_t>(day.get<double>() * 1000);
    return std::nullopt;
}

// The actual dropoff if known, else the pickup plus the duration rounded to milliseconds; with no
// readable duration the dropoff equals the pickup, and with no pickup there is none.
std::optional<std::int64_t> dropoff_instant(const json& reservation,
                                            const std::vector<TimedLog>& logs) {
    if (auto actual = actual_instant(reservation, logs, Side::Dropoff)) return actual;
    const auto pickup = pickup_instant(reservation, logs);
    if (!pickup) return std::nullopt;
    const auto duration = trip_duration_seconds(member(reservation, "duration"));
    return duration ? *pickup + static_cast<std::int64_t>(std::llround(*duration * 1000)) : *pickup;
}

// The first readable of these four timestamp fields.
std::optional<std::int64_t> request_instant(const json& reservation) {
    for (const char* name : {"createdAt", "created_at", "creationTimestamp", "createdOn"})
        if (auto instant = read_instant(member(reservation, name))) return instant;
    return std::nullopt;
}

// The earliest timed on-location log gives the on-scene instant.
std::optional<std::int64_t> on_scene_instant(const std::vector<TimedLog>& logs) {
    const auto found = on_location_logs(logs);
    return found.empty() ? std::nullopt : found.front()->time;
}

// ---- Locations ----

std::string log_location_name(const std::vector<TimedLog>& logs, Side side) {
    // The side's status log is tried first, and for a pickup the on-location logs follow it.
    // Within each log, the first non-empty trimmed text from the fixed field list wins.
    std::vector<const TimedLog*> candidates;
    if (const TimedLog* log = side_log(logs, side)) candidates.push_back(log);
    if (side == Side::Pickup)
        for (const TimedLog* log : on_location_logs(logs)) candidates.push_back(log);
    for (const TimedLog* candidate : candidates) {
        const json& log = *candidate->log;
        for (const json* text :
             {&member(log, "actualLocationName"), &raw_path(log, "actualLocation.name"),
              &raw_path(log, "actualLocation.formatted_address"),
              &raw_path(log, "actualLocation.description"),
              &raw_path(log, "actualLocation.address"),
              &raw_path(log, "actualLocation.location.name"),
              &raw_path(log, "actualLocation.location.formatted_address"),
              &raw_path(log, "actualLocation.location.description"),
              &member(log, "locationName")}) {
            if (auto trimmed = trimmed_text(*text); !trimmed.empty()) return trimmed;
        }
    }
    return {};
}

// Coordinates may sit in a nested `coordinates` object or directly on the location.
const json& coordinate_source(const json& location) {
    const json& coordinates = member(location, "coordinates");
    return coordinates.is_object() ? coordinates : location;
}

// Text must be a number throughout after trimming: "40.7" gives 40.7, but "40.7N" gives nothing.
std::optional<double> finite_coordinate(const json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.is_string()) {
        const std::string text = trimmed(value.get<std::string>());
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size() || !std::isfinite(number)) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// Chooses whether `_lat` and `_long` are read as a last fallback.
enum class Underscore { No, Yes };

// lat wins whenever it is present, even as an unreadable text, so a lat of "" yields nothing
// instead of falling back to latitude.
std::optional<double> latitude_of(const json& source, Underscore underscore = Underscore::No) {
    const json& value = present(member(source, "lat"))        ? member(source, "lat")
                        : present(member(source, "latitude")) ? member(source, "latitude")
                        : underscore == Underscore::Yes       ? member(source, "_lat")
                                                              : null_json();
    return finite_coordinate(value);
}

std::optional<double> longitude_of(const json& source, Underscore underscore = Underscore::No) {
    const json& value = present(member(source, "lng"))         ? member(source, "lng")
                        : present(member(source, "longitude")) ? member(source, "longitude")
                        : underscore == Underscore::Yes        ? member(source, "_long")
                                                               : null_json();
    return finite_coordinate(value);
}

// A location is taken from three sources in order: the tlcTripEvents actual location, then the
// side's log location or log name, then the reservation's pu or do object; with none of them the
// result is null.
json side_location(const json& reservation, Side side, const std::vector<TimedLog>& logs) {
    const std::string log_name = log_location_name(logs, side);
    const json name_json = log_name.empty() ? json() : json(log_name);
    const json& actual =
        raw_path(reservation, side == Side::Pickup ? "tlcTripEvents.actualPickupLocation"
                                                   : "tlcTripEvents.actualDropoffLocation");
    // A recorded actual location is returned as it is when no log name exists. Otherwise it is
    // rebuilt with normalized coordinates, and its name fields are filled from the log name where
    // its own are empty.
    if (present(actual)) {
        // A present value that is not an object is treated as an empty object.
        const json object = actual.is_object() ? actual : json::object();
        if (log_name.empty()) return object;
        const json& source = coordinate_source(object);
        const auto lat = latitude_of(source, Underscore::Yes);
        const auto lng = longitude_of(source, Underscore::Yes);
        json made = json::object();
        // Coordinates are kept only when both are readable, and are normalized to lat and lng.
        if (lat && lng) made["coordinates"] = {{"lat", *lat}, {"lng", *lng}};
        made["actualLocationName"] = or_else({&member(object, "actualLocationName"), &name_json});
        made["name"] = or_else({&member(object, "name"), &name_json});
        made["formatted_address"] = or_else({&member(object, "formatted_address"), &name_json});
        if (present(member(object, "description"))) made["description"] = object["description"];
        if (present(member(object, "address"))) made["address"] = object["address"];
        return made;
    }
    const TimedLog* log = side_log(logs, side);
    const json& log_actual = log ? member(*log->log, "actualLocation") : null_json();
    if ((log && truthy(log_actual)) || !log_name.empty()) {
        if (log_actual.is_object()) {
            json copy = log_actual;
            copy["name"] = or_else({&member(log_actual, "name"), &name_json});
            // actualLocationName is always replaced by the log name, even when that name is null.
            copy["actualLocationName"] = name_json;
            copy["formatted_address"] =
                or_else({&member(log_actual, "formatted_address"), &name_json});
            return copy;
        }
        const json text = log_actual.is_string() ? log_actual : json();
        // For a text location, formatted_address prefers the log name and falls back to the log's
        // text.
        return {{"formatted_address", or_else({&name_json, &text})},
                {"name", name_json},
                {"actualLocationName", name_json}};
    }
    const json& place = member(reservation, side == Side::Pickup ? "pu" : "do");
    return place.is_object() ? place : json();
}

// Text matching either pattern is an identifier and is never used as a place name.
bool is_opaque_id(const std::string& text) {
    static const std::regex place_id(R"(^ChIJ[A-Za-z0-9_-]{12,}$)");
    static const std::regex long_id(R"(^[A-Za-z0-9_-]{24,}$)");
    return std::regex_match(text, place_id) || std::regex_match(text, long_id);
}

// The rule needs the exact job type name for the side: "From airport" for a pickup, "To airport"
// for a dropoff.
bool airport_rule_applies(const json& reservation, Side side) {
    const json& name = read_path(reservation, "jobType.name");
    if (!name.is_string()) return false;
    return name.get<std::string>() == (side == Side::Pickup ? "From airport" : "To airport");
}

// IATA code first, else ICAO, trimmed.
std::string flight_code(const json& reservation) {
    return trimmed_text(
        or_else({&member(reservation, "flightIata"), &member(reservation, "flightIcao")}));
}

// Candidates are tried in order: the location's own fields, then the reservation's pickup or
// dropoff text, then the location's reference. The first non-empty one that is not an opaque id
// wins; otherwise an airport-rule trip uses its flight code, and any other trip gets empty text.
std::string location_name_text(const json& reservation, Side side, const json& location) {
    std::vector<const json*> candidates;
    for (const char* path :
         {"actualLocationName", "formatted_address", "description", "name", "address",
          "locationText", "location.formatted_address", "location.description"})
        candidates.push_back(&raw_path(location, path));
    candidates.push_back(&member(reservation, side == Side::Pickup ? "pickup" : "dropoff"));
    candidates.push_back(&member(location, "reference"));
    for (const json* candidate : candidates) {
        const std::string text = trimmed_text(*candidate);
        if (!text.empty() && !is_opaque_id(text)) return text;
    }
    if (airport_rule_applies(reservation, side)) return flight_code(reservation);
    return {};
}

// The three codes match only as the whole name; the airport words match anywhere in the
// upper-cased name. Otherwise the job-type rule decides, but an empty name never passes.
bool passes_airport_test(const std::string& name, bool rule_applies) {
    const std::string up = upper_ascii(trimmed(name));
    if (up.empty()) return false;
    if (up == "JFK" || up == "LGA" || up == "EWR") return true;
    for (const char* word : {"AIRPORT", "TERMINAL", "JOHN F KENNEDY", "LAGUARDIA", "NEWARK"})
        if (contains(up, word)) return true;
    return rule_applies;
}

// The markers include their spaces, so "Anderson Ave" does not match " and ".
bool passes_intersection_test(const std::string& name) {
    const std::string low = lower_ascii(trimmed(name));
    for (const char* marker : {" and ", " @ ", " / ", " corner of ", "intersection"})
        if (contains(low, marker)) return true;
    return false;
}

// Five decimals, for example -73.98565; no value gives an empty cell.
std::string coordinate_text(std::optional<double> value) {
    return value ? fmt::format("{:.5f}", *value) : std::string();
}

// The four TLC columns for one trip end, all as text.
struct TlcSide {
    std::string type, name, longitude, latitude;
};

// A type is set only when there is a name or both coordinates. Airport is tried before
// Intersection of, and anything else is Exact Address; so coordinates with no name become Exact
// Address, because an empty name passes neither test.
TlcSide tlc_side(const json& reservation, Side side, const std::vector<TimedLog>& logs) {
    const json location = side_location(reservation, side, logs);
    const std::string name = location_name_text(reservation, side, location);
    const json& source = coordinate_source(location);
    const bool has_coordinates =
        latitude_of(source).has_value() && longitude_of(source).has_value();
    const bool rule_applies = airport_rule_applies(reservation, side);
    TlcSide result;
    if (!name.empty() || has_coordinates) {
        if (passes_airport_test(name, rule_applies))
            result.type = "Airport";
        else if (passes_intersection_test(name))
            result.type = "Intersection of";
        else
            result.type = "Exact Address";
    }
    result.name = name;
    // Airport names are reduced to codes: "LaGuardia Airport Terminal B" gives LGA. Another
    // airport name gives the flight code under the job-type rule, else the upper-cased name.
    if (!name.empty() && result.type == "Airport") {
        const std::string up = upper_ascii(trimmed(name));
        if (up == "JFK" || up == "LGA" || up == "EWR")
            result.name = up;
        else if (contains(up, "JOHN F KENNEDY"))
            result.name = "JFK";
        else if (contains(up, "LAGUARDIA"))
            result.name = "LGA";
        else if (contains(up, "NEWARK"))
            result.name = "EWR";
        else if (rule_applies) {
            const std::string code = flight_code(reservation);
            result.name = code.empty() ? up : code;
        } else
            result.name = up;
    }
    // Coordinates here ignore `_lat` and `_long`; side_location has already moved those into lat
    // and lng where it rebuilt the location.
    result.longitude = coordinate_text(longitude_of(source));
    result.latitude = coordinate_text(latitude_of(source));
    return result;
}

// ---- Base numbers, driver and vehicle ----

json base_license_number(const json& holder) {
    // The dispatching-base snapshot wins. Otherwise the first license whose name contains "tlc" in
    // any case is used, else the first license; a null or empty number gives null, and a numeric
    // one is written as text, so 12345 gives "12345".
    const std::string snapshot =
        trimmed_text(read_path(holder, "dispatchingBaseSnapshot.baseLicenseNumber"));
    if (!snapshot.empty()) return snapshot;
    const json& licenses = raw_path(holder, "companyProfile.licenses");
    if (!licenses.is_array() || licenses.empty()) return nullptr;
    const json* chosen = &licenses.front();
    for (const auto& license : licenses) {
        const json& name = member(license, "name");
        if (name.is_string() && contains(lower_ascii(name.get<std::string>()), "tlc")) {
            chosen = &license;
            break;
        }
    }
    const json& number = member(*chosen, "number");
    if (number.is_null() || (number.is_string() && number.get_ref<const std::string&>().empty()))
        return nullptr;
    return column_text(number);
}

// Each path is read with read_path, so a list gives its first item. The first value that is
// neither null nor empty text is written as column text.
std::string first_present(std::initializer_list<std::pair<const json*, std::string_view>> sources) {
    for (const auto& [root, path] : sources) {
        const json& value = read_path(*root, path);
        if (!value.is_null() && !(value.is_string() && value.get_ref<const std::string&>().empty()))
            return column_text(value);
    }
    return {};
}

// The reservation's own snapshot comes first, then the assigned offer's snapshot, then the plate
// fields of the offer's requested vehicle.
std::string vehicle_plate(const json& reservation) {
    const json& offer = member(reservation, "reportAssignedOffer");
    return first_present({{&reservation, "tlcAssignmentSnapshot.vehiclePlate"},
                          {&offer, "tlcAssignmentSnapshot.vehiclePlate"},
                          {&offer, "requestedVehicle.mainInfo.plate"},
                          {&offer, "requestedVehicle.mainInfo.licensePlate"},
                          {&offer, "requestedVehicle.plate"},
                          {&offer, "requestedVehicle.licensePlate"}});
}

// Snapshots come first, then the offer's TLC check and TLC number.
std::string driver_tlc_license_number(const json& reservation) {
    const json& offer = member(reservation, "reportAssignedOffer");
    return first_present({{&reservation, "tlcAssignmentSnapshot.driverTlcLicenseNumber"},
                          {&offer, "tlcAssignmentSnapshot.driverTlcLicenseNumber"},
                          {&offer, "tlc.check.license_number"},
                          {&offer, "tlc.number"}});
}

// Each companyProfile is wrapped so base_license_number finds its licenses. The offer comes first,
// then the assigned driver, then the reservation itself, which may also use its base snapshot.
std::string affiliated_base_number(const json& reservation) {
    const json& offer = member(reservation, "reportAssignedOffer");
    for (const json& candidate :
         {base_license_number(json{{"companyProfile", read_path(offer, "companyProfile")}}),
          base_license_number(
              json{{"companyProfile", read_path(reservation, "assignedDriver.companyProfile")}}),
          base_license_number(reservation)}) {
        if (auto text = trimmed_text(candidate); !text.empty()) return text;
    }
    return {};
}

// ---- Congestion ----

bool is_congestion_tax(const json& item) {
    // Matches by id, or by lower-cased name with a trailing " (system default)" removed. The
    // amount comes from unitValue whenever that key exists, even if its value is null, else from
    // value, and it must read as a number above zero: "2.75" counts and "0" does not.
    const std::string id = lower_ascii(trimmed_text(member(item, "id")));
    const json& raw_name =
        or_else({&member(item, "name"), &member(item, "label"), &member(item, "displayName")});
    std::string name = raw_name.is_string() ? lower_ascii(raw_name.get<std::string>()) : std::string();
    constexpr std::string_view suffix = " (system default)";
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    name = trimmed(name);
    const bool named = id == "system:nys-congestion-surcharge" ||
                       id == "system:mta-crz-surcharge" ||
                       name == "new york state congestion surcharge" ||
                       name == "mta congestion relief zone surcharge";
    if (!named) return false;
    const auto amount =
        number_of(item.contains("unitValue") ? item.at("unitValue") : member(item, "value"));
    return amount && *amount > 0;
}

bool congestion_applies(const json& reservation) {
    // The first truthy of the three pack fields supplies the taxes list; with no list there is no
    // congestion.
    const json& pack = or_else({&member(reservation, "ratesPack"), &member(reservation, "rateData"),
                                &member(reservation, "ratesack")});
    const json& taxes = member(pack, "taxes");
    if (!taxes.is_array()) return false;
    return std::any_of(taxes.begin(), taxes.end(), [](const json& item) {
        return item.is_object() && is_congestion_tax(item);
    });
}

// ---- The assigned offer ----

bool names_assigned(const json& status, const StatusNames& status_names) {
    // A numeric status is written as number_text, so 3.0 looks up "3". Only the names "assigned"
    // and "on hold" count, after trimming and lower-casing.
    std::string key;
    if (status.is_string())
        key = status.get<std::string>();
    else if (status.is_number())
        key = number_text(status.get<double>());
    else
        return false;
    auto it = status_names.find(key);
    if (it == status_names.end()) return false;
    const std::string name = lower_ascii(trimmed(it->second));
    return name == "assigned" || name == "on hold";
}

// The timeline is searched from its end, so the latest entry that names an assigned status gives
// the time. An unreadable timestamp gives 0, and with no such entry the offer's own timestamp, or
// 0, is used.
std::int64_t assignment_time(const json& offer, const StatusNames& status_names) {
    const json& timeline = member(offer, "timeline");
    if (timeline.is_array()) {
        for (auto it = timeline.rbegin(); it != timeline.rend(); ++it)
            if (it->is_object() && names_assigned(member(*it, "status"), status_names))
                return read_instant(member(*it, "timestamp")).value_or(0);
    }
    return read_instant(member(offer, "timestamp")).value_or(0);
}

}  // namespace

// An object gives its seconds or _seconds. A number above 9,999,999,999 is taken as milliseconds
// and a smaller one as seconds, so 1700000000 gives 1700000000000. Digit-only text longer than 18
// characters gives nothing; other text is read as ISO 8601.
std::optional<std::int64_t> read_instant(const json& value) {
    if (value.is_object()) {
        for (const char* name : {"seconds", "_seconds"}) {
            const json& seconds = member(value, name);
            if (seconds.is_number() && std::isfinite(seconds.get<double>()))
                return static_cast<std::int64_t>(seconds.get<double>() * 1000);
        }
        return std::nullopt;
    }
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        // The cast drops any fraction of a millisecond.
        return static_cast<std::int64_t>(number > 9'999'999'999.0 ? number : number * 1000);
    }
    if (value.is_string()) {
        const std::string text = trimmed(value.get<std::string>());
        if (text.empty()) return std::nullopt;
        if (is_digits(text))
            return text.size() > 18 ? std::nullopt : read_instant(json(std::stod(text)));
        return read_iso_text(text);
    }
    return std::nullopt;
}

// MM-DD-YYYY on New York's wall clock; no instant gives empty text.
std::string tlc_date(std::optional<std::int64_t> milliseconds) {
    if (!milliseconds) return {};
    const Wall wall = new_york_wall(*milliseconds);
    return fmt::format("{:02}-{:02}-{:04}", wall.month, wall.day, wall.year);
}

// 24-hour HH:MM:SS on New York's wall clock.
std::string tlc_time(std::optional<std::int64_t> milliseconds) {
    if (!milliseconds) return {};
    const Wall wall = new_york_wall(*milliseconds);
    return fmt::format("{:02}:{:02}:{:02}", wall.hour, wall.minute, wall.second);
}

// Offers whose status names an assignment are preferred; if there are none, offers with a truthy
// `selected` are used. The one with the latest assignment time wins, ties go to the earlier offer,
// and no candidate gives null.
nlohmann::json assigned_offer(const nlohmann::json& offers, const StatusNames& status_names) {
    if (!offers.is_array()) return nullptr;
    std::vector<const json*> candidates;
    for (const auto& offer : offers)
        if (offer.is_object() && names_assigned(member(offer, "status"), status_names))
            candidates.push_back(&offer);
    if (candidates.empty())
        for (const auto& offer : offers)
            if (offer.is_object() && truthy(member(offer, "selected")))
                candidates.push_back(&offer);
    const json* best = nullptr;
    std::int64_t best_time = 0;
    for (const json* offer : candidates) {
        const std::int64_t time = assignment_time(*offer, status_names);
        // `!best` takes the first candidate even when its time is 0.
        if (!best || time > best_time) {
            best = offer;
            best_time = time;
        }
    }
    return best ? *best : json();
}

// Builds all 26 columns from one reservation, which must already carry reportJobLogs and
// reportAssignedOffer. The logs are sorted once and shared by every lookup. The shared flags are
// always N, access_a_ride_flag and originating_base_number are always empty, and WAV_request_flag
// is Y only when `accessible` is truthy.
nlohmann::json tlc_trip_record(const nlohmann::json& reservation) {
    const auto logs = sorted_logs(reservation);
    const auto pickup = pickup_instant(reservation, logs);
    const auto dropoff = dropoff_instant(reservation, logs);
    const auto request = request_instant(reservation);
    const auto on_scene = on_scene_instant(logs);
    const TlcSide pickup_side = tlc_side(reservation, Side::Pickup, logs);
    const TlcSide dropoff_side = tlc_side(reservation, Side::Dropoff, logs);
    // A null base number becomes an empty cell through column_text.
    const json base = base_license_number(reservation);
    return json{
        {"dispatching_base_number", column_text(base)},
        {"pickup_date", tlc_date(pickup)},
        {"pickup_time", tlc_time(pickup)},
        {"TLC_drivers_license_number", driver_tlc_license_number(reservation)},
        {"license_plate", vehicle_plate(reservation)},
        {"affiliated_base_number", affiliated_base_number(reservation)},
        {"pickup_location_type", pickup_side.type},
        {"pickup_location_name", pickup_side.name},
        {"pickup_longitude", pickup_side.longitude},
        {"pickup_latitude", pickup_side.latitude},
        {"dropoff_date", tlc_date(dropoff)},
        {"dropoff_time", tlc_time(dropoff)},
        {"dropoff_location_type", dropoff_side.type},
        {"dropoff_location_name", dropoff_side.name},
        {"dropoff_longitude", dropoff_side.longitude},
        {"dropoff_latitude", dropoff_side.latitude},
        {"congestion_zone_flag", congestion_applies(reservation) ? "Y" : "N"},
        {"shared_request_flag", "N"},
        {"shared_match_flag", "N"},
        {"access_a_ride_flag", ""},
        {"WAV_request_flag", truthy(member(reservation, "accessible")) ? "Y" : ""},
        {"request_date", tlc_date(request)},
        {"request_time", tlc_time(request)},
        {"originating_base_number", ""},
        {"on_scene_date", tlc_date(on_scene)},
        {"on_scene_time", tlc_time(on_scene)},
    };
}

}  // namespace lc::api::reports
