/*
 * Prices one reservation for one vehicle type and returns the fare as a JSON document of line
 * items and subtotals. trip_of first reduces the reservation to a Trip: points, route, distance,
 * duration, zone, local pickup time, add-ons, extras and promo codes. price_trip then takes the
 * ride price from a matching flat rate, else from hourly tiers or distance bands, and applies a
 * minimum. It then adds stops and waiting, applies increases and decreases and promo discounts,
 * then on-base percentage taxes, add-ons and extras, fixed fees, sales tax, card fee and
 * percentages of the total, rounding to cents after each step. From the on-base taxes onward the
 * money is kept as a taxable and a not-taxable running total.
 */
#include "pricing/fare_engine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "pricing/geofence.hpp"
#include "pricing/system_taxes.hpp"
#include "text.hpp"
#include "time/zone_clock.hpp"
#include "try.hpp"

namespace lc::pricing {

namespace {

using nlohmann::json;

// Metres in one international mile; used whenever the rates' distance unit is not "km".
constexpr double metres_per_mile = 1609.344;
// Used when none of the candidate zone names is known to the zone clock.
constexpr std::string_view default_zone = "America/New_York";

// A stored number: numbers as they are, numeric text as its number; blank (absent, null, empty
// text, not a number) gives nullopt.
std::optional<double> number_of(const json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        // NaN and infinities count as blank.
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        // The whole text must parse: "12.5" gives 12.5, while "12abc" (trailing text) and "abc"
        // (nothing read) give nullopt.
        if (end == text.c_str() || *end != '\0' || !std::isfinite(number)) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// Looks a member up without throwing or inserting. A non-object or a missing name returns one
// shared static null, so calls can be chained through absent data.
const json& member(const json& object, std::string_view name) {
    static const json absent;
    if (!object.is_object()) return absent;
    const auto it = object.find(name);
    return it == object.end() ? absent : *it;
}

// A missing or non-numeric amount counts as zero.
double amount_of(const json& object, std::string_view name) {
    return number_of(member(object, name)).value_or(0.0);
}

// Only a JSON boolean true counts; the text "true" or the number 1 does not.
bool is_true(const json& value) { return value.is_boolean() && value.get<bool>(); }

// The id a reference holds: a text, or an object's `id` (else `uid`, `code`).
std::string reference_id(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Integer ids become their decimal text, so they compare equal to the same id stored as text.
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    for (const char* name : {"id", "uid", "code"}) {
        if (auto id = text_member(value, name); !id.empty()) return id;
    }
    return {};
}

// An empty (or absent) list of references matches everything.
bool list_admits(const json& references, const std::string& id) {
    // A value that is not an array is treated like an empty list and admits every id.
    if (!references.is_array() || references.empty()) return true;
    return std::any_of(references.begin(), references.end(),
                       [&](const json& entry) { return reference_id(entry) == id; });
}

// The zone clock reads the zone database on every call; a quote prices the same trip for every
// vehicle type, so each thread keeps its last answers.
bool known_zone(const std::string& zone) {
    // One-entry cache per thread: the zone database is consulted only when the zone differs from
    // the previous call's. An empty zone is unknown without touching the cache.
    thread_local std::string last_zone;
    thread_local bool last_known = false;
    if (zone.empty()) return false;
    if (zone != last_zone) {
        last_known = zone_clock::is_zone_name(zone);
        last_zone = zone;
    }
    return last_known;
}

// Same one-entry per-thread cache, keyed on both zone and instant. A failed conversion is not kept
// and is retried on the next call.
std::optional<zone_clock::LocalTime> local_time(std::int64_t instant, const std::string& zone) {
    thread_local std::string last_zone;
    thread_local std::int64_t last_instant = 0;
    thread_local std::optional<zone_clock::LocalTime> last_local;
    if (zone != last_zone || instant != last_instant || !last_local) {
        last_local = zone_clock::unix_to_local(instant, zone);
        last_zone = zone;
        last_instant = instant;
    }
    return last_local;
}

// "HH:MM" as minutes of the day.
std::optional<int> minutes_of_day(const std::string& text) {
    // Hours may run to 24, so "24:00" is 1440. "7:05" gives 425, while "25:00" or "12" (only one
    // number read) give nullopt.
    int hour = 0, minute = 0;
    if (std::sscanf(text.c_str(), "%d:%d", &hour, &minute) != 2 || hour < 0 || hour > 24 ||
        minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

// A calendar date as "YYYY-MM-DD" from a stored date member: the text's first ten characters,
// or an instant in seconds (or milliseconds) read in the company's zone.
std::optional<std::string> calendar_date(const json& value, const std::string& zone) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Only the shape is checked: dashes at positions 4 and 7 and at least ten characters.
        // Anything else in text form gives nullopt.
        if (text.size() >= 10 && text[4] == '-' && text[7] == '-') return text.substr(0, 10);
        return std::nullopt;
    }
    if (auto seconds = number_of(value)) {
        double instant = *seconds;
        // Values above 1e11 are read as milliseconds, so 1.7e12 becomes 1.7e9 seconds before
        // conversion.
        if (instant > 1e11) instant /= 1000.0;  // milliseconds
        if (auto local = local_time(static_cast<std::int64_t>(instant), zone)) return local->date;
    }
    // An object with a seconds member is read through that member; a number whose local time
    // cannot be computed falls through to nullopt.
    if (value.is_object() && value.contains("seconds")) return calendar_date(value["seconds"], zone);
    return std::nullopt;
}

// The trip as the calculation sees it.
struct Trip {
    std::optional<Point> pickup;
    std::optional<Point> dropoff;
    std::vector<Point> route;  // the driving route's overview path
    std::vector<Point> stop_points;
    // Ids taken from both geofences and fencesList. A "through" record matches any of these
    // without looking at the geometry.
    std::vector<std::string> ticked_geofences;
    std::optional<double> distance_metres;
    // From minutesQty, else from time; only hourly pricing reads it.
    std::optional<double> booked_minutes;
    bool hourly = false;
    // The raw waypoints: their count prices the stops and they are copied into the fare unchanged.
    json stops = json::array();
    // Sum of every waypoint's waitingTime, including waypoints that have no point.
    double waiting_minutes = 0;
    // The reservation's day value, used as the Unix instant of pickup; when it is absent this and
    // pickup_local stay empty.
    std::optional<std::int64_t> pickup_instant;
    std::optional<zone_clock::LocalTime> pickup_local;
    // Always non-empty after trip_of: the first known zone, else default_zone.
    std::string zone;
    std::string profile_id;
    std::string service_type_id;
    json service_type = json::object();
    json add_ons = json::array();
    json extras = json::object();  // the four extras as booleans
    // Trimmed, upper-cased and without duplicates, so "  abc " and "ABC" become one entry.
    std::vector<std::string> promo_codes;
};

// Tries coordinates, then location, then the place itself as a point.
std::optional<Point> place_point(const json& place) {
    if (auto point = point_of(member(place, "coordinates"))) return point;
    if (auto point = point_of(member(place, "location"))) return point;
    return point_of(place);
}

// Reads every member leniently: missing or mistyped members leave the Trip's defaults rather than
// failing.
Trip trip_of(const json& reservation, const CompanyRecords& company) {
    Trip trip;
    trip.pickup = place_point(member(reservation, "pu"));
    trip.dropoff = place_point(member(reservation, "do"));
    if (const json& path = member(reservation, "path"); path.is_array()) {
        for (const auto& entry : path) {
            if (auto point = point_of(entry)) trip.route.push_back(*point);
        }
    }
    for (const char* name : {"geofences", "fencesList"}) {
        if (const json& list = member(reservation, name); list.is_array()) {
            for (const auto& entry : list) {
                // References with no usable id are skipped.
                if (auto id = reference_id(entry); !id.empty()) trip.ticked_geofences.push_back(id);
            }
        }
    }
    trip.distance_metres = number_of(member(reservation, "distanceMeters"));
    trip.booked_minutes = number_of(member(reservation, "minutesQty"));
    // time is consulted only when minutesQty is absent or not a number.
    if (!trip.booked_minutes) trip.booked_minutes = number_of(member(reservation, "time"));

    trip.service_type = member(reservation, "serviceType").is_object()
                            ? member(reservation, "serviceType")
                            : json::object();
    trip.service_type_id = text_member(reservation, "serviceTypeId");
    if (trip.service_type_id.empty()) trip.service_type_id = text_member(trip.service_type, "id");
    const json& job = member(reservation, "jobType");
    std::string job_kind = text_member(job, "type");
    if (job_kind.empty()) job_kind = text_member(trip.service_type, "type");
    // Only the text "hourly", in any case, selects hourly pricing. The job type's type takes
    // precedence over the service type's, and an empty job type falls back to it.
    trip.hourly = lower_ascii(job_kind) == "hourly";

    if (const json& waypoints = member(reservation, "waypoints"); waypoints.is_array()) {
        trip.stops = waypoints;
        for (const auto& stop : waypoints) {
            trip.waiting_minutes += amount_of(stop, "waitingTime");
            if (auto point = place_point(stop)) trip.stop_points.push_back(*point);
        }
    }

    const json& embedded_profile = member(reservation, "companyProfile");
    // Profile id precedence: the company records' profile, then the reservation's
    // companyProfileId, then its embedded companyProfile.
    trip.profile_id = text_member(company.company_profile, "id");
    if (trip.profile_id.empty()) trip.profile_id = text_member(reservation, "companyProfileId");
    if (trip.profile_id.empty()) trip.profile_id = text_member(embedded_profile, "id");
    // The first name the zone clock recognises wins, in this order; empty or unknown names are
    // skipped.
    for (const std::string& zone :
         {text_member(embedded_profile, "timeZone"), text_member(company.company_profile, "timeZone"),
          text_member(reservation, "timeZone"), text_member(reservation, "timezone")}) {
        if (known_zone(zone)) {
            trip.zone = zone;
            break;
        }
    }
    if (trip.zone.empty()) trip.zone = std::string(default_zone);
    // Without a numeric day, any record that has a date, weekday or time-of-day window rejects the
    // trip.
    if (auto day = number_of(member(reservation, "day"))) {
        trip.pickup_instant = static_cast<std::int64_t>(*day);
        trip.pickup_local = local_time(*trip.pickup_instant, trip.zone);
    }

    if (const json& add_ons = member(reservation, "addOns"); add_ons.is_array())
        trip.add_ons = add_ons;
    // Each extra is stored as a boolean, false unless the reservation holds a boolean true.
    for (const char* extra : {"accessible", "childSeat", "meetAndGreet", "petFriendly"})
        trip.extras[extra] = is_true(member(reservation, extra));
    if (const json& codes = member(reservation, "promoCodes"); codes.is_array()) {
        for (const auto& code : codes) {
            if (code.is_string()) {
                // Non-text codes are ignored, and a code that is blank after trimming is dropped.
                auto normalised = upper_ascii(trimmed(code.get<std::string>()));
                if (!normalised.empty() &&
                    std::find(trip.promo_codes.begin(), trip.promo_codes.end(), normalised) ==
                        trip.promo_codes.end())
                    trip.promo_codes.push_back(normalised);
            }
        }
    }
    return trip;
}

// The company's geofence with that id; ids beginning "system:" name the system taxes' own.
const Fence* fence_by_id(const CompanyRecords& company, const std::string& id) {
    // The system index is built once per process. The company's index is built on the first lookup
    // and kept in the records, so later lookups for the same company reuse it.
    if (id.empty()) return nullptr;
    static const FenceIndex system_index = index_geofences(system_geofences());
    if (!company.fence_index)
        company.fence_index =
            std::make_shared<const FenceIndex>(index_geofences(company.geofences));
    // Ids starting with "system:" are looked up only in the system index and never in the
    // company's.
    const FenceIndex& index = id.rfind("system:", 0) == 0 ? system_index : *company.fence_index;
    const auto found = index.by_id.find(id);
    return found == index.by_id.end() ? nullptr : &found->second;
}

bool inside(const CompanyRecords& company, const std::string& fence_id,
            const std::optional<Point>& point) {
    const Fence* fence = fence_by_id(company, fence_id);
    // False when the fence id is unknown or empty, or the point is missing.
    return fence && point && fence->contains(*point);
}

// Whether a record restricted to a geofence applies to the trip. Trigger types: "pu" (pickup
// inside), "do" (drop-off inside), "pu-do" (either end inside), "through" (the route passes
// through it, a stop lies inside, or the operator ticked it for the trip).
bool geofence_applies(const json& record, const Trip& trip, const CompanyRecords& company) {
    // A record not marked geofenced applies everywhere; one that is marked but names an unknown
    // fence matches nothing except an operator tick of that id.
    if (!is_true(member(record, "geofenced"))) return true;
    const std::string fence_id = reference_id(member(record, "fence"));
    const std::string trigger = text_member(record, "geofenceType");
    const bool at_pickup = inside(company, fence_id, trip.pickup);
    const bool at_dropoff = inside(company, fence_id, trip.dropoff);
    if (trigger == "pu") return at_pickup;
    if (trigger == "do") return at_dropoff;
    if (trigger == "through") {
        // An operator tick matches by id alone, even when the fence itself is not found.
        if (std::find(trip.ticked_geofences.begin(), trip.ticked_geofences.end(), fence_id) !=
            trip.ticked_geofences.end())
            return true;
        if (at_pickup || at_dropoff) return true;
        // The lambda is only called after fence has been checked non-null, because &&
        // short-circuits.
        const Fence* fence = fence_by_id(company, fence_id);
        const auto within = [&](Point point) { return fence->contains(point); };
        return fence && (std::any_of(trip.stop_points.begin(), trip.stop_points.end(), within) ||
                         std::any_of(trip.route.begin(), trip.route.end(), within));
    }
    return at_pickup || at_dropoff;  // "pu-do" and anything unknown
}

// A non-empty companyProfiles list decides alone. Otherwise a single companyProfile reference must
// equal the trip's profile, and a record with neither admits every profile.
bool profile_admits(const json& record, const Trip& trip) {
    const json& profiles = member(record, "companyProfiles");
    if (profiles.is_array() && !profiles.empty()) return list_admits(profiles, trip.profile_id);
    const std::string single = reference_id(member(record, "companyProfile"));
    return single.empty() || single == trip.profile_id;
}

// The increase or decrease's schedule: instant window, weekdays and a daily time window (which
// may run past midnight), all in the company's zone.
bool schedule_admits(const json& record, const Trip& trip) {
    // Converted instants are compared with the pickup instant inclusively, and a record with
    // either bound rejects a trip with no pickup instant.
    const auto start = number_of(member(record, "convertedStartDateTime"));
    const auto end = number_of(member(record, "convertedEndDateTime"));
    if ((start || end) && !trip.pickup_instant) return false;
    if (start && *trip.pickup_instant < *start) return false;
    if (end && *trip.pickup_instant > *end) return false;
    if (!start && !end) {
        // Records saved before the converted instants existed: compare calendar dates.
        auto first = calendar_date(member(record, "startDatetime"), trip.zone);
        auto last = calendar_date(member(record, "endDatetime"), trip.zone);
        // Calendar dates compare as "YYYY-MM-DD" text, which orders the same as the dates
        // themselves.
        if ((first || last) && !trip.pickup_local) return false;
        if (first && trip.pickup_local->date < *first) return false;
        if (last && trip.pickup_local->date > *last) return false;
    }
    const json& weekdays = member(record, "repeatEvery");
    // Each listed number is compared with the zone clock's weekday for the local pickup time. A
    // non-empty list rejects trips without one.
    if (weekdays.is_array() && !weekdays.empty()) {
        if (!trip.pickup_local) return false;
        const bool listed = std::any_of(weekdays.begin(), weekdays.end(), [&](const json& day) {
            auto number = number_of(day);
            return number && static_cast<int>(*number) == trip.pickup_local->weekday;
        });
        if (!listed) return false;
    }
    const auto from = minutes_of_day(text_member(record, "startTime"));
    const auto until = minutes_of_day(text_member(record, "endTime"));
    // Missing or equal start and end times mean no daily window. Example: 22:00 to 06:00 gives
    // from 1320 and until 360, so the overnight branch admits 23:30 (1410) and 05:00 (300) but not
    // 12:00 (720). The end minute itself is excluded.
    if (from && until && *from != *until) {
        if (!trip.pickup_local) return false;
        const int now = trip.pickup_local->minute_of_day;
        const bool within =
            *from < *until ? (now >= *from && now < *until) : (now >= *from || now < *until);
        if (!within) return false;
    }
    return true;
}

// Used for promo codes: an inclusive calendar-date window only, with no instants, weekdays or time
// of day. With neither bound every trip passes.
bool date_admits(const json& record, const Trip& trip) {
    auto first = calendar_date(member(record, "startDatetime"), trip.zone);
    auto last = calendar_date(member(record, "endDatetime"), trip.zone);
    if (!first && !last) return true;
    if (!trip.pickup_local) return false;
    return (!first || trip.pickup_local->date >= *first) &&
           (!last || trip.pickup_local->date <= *last);
}

// The ride price before stops, waiting and everything later, with rate_spread holding the lines
// that make it up.
struct Ride {
    double amount = 0;
    json rate_spread = json::array();
    json active_flat_rate;  // null unless a flat rate applied
    // Set only when the minimum rate raised the amount.
    std::optional<double> minimum_applied;
};

// The first row with a numeric price whose pu fence contains the pickup and whose do fence
// contains the drop-off sets the price. With no match the ride has amount 0 and a null
// active_flat_rate, which tells price_trip to fall through. It never returns an error.
tl::expected<Ride, std::string> flat_ride(const json& rates, const Trip& trip,
                                          const CompanyRecords& company) {
    Ride ride;
    const json& rows = member(rates, "flat");
    if (!rows.is_array()) return ride;
    for (const auto& row : rows) {
        auto price = number_of(member(row, "price"));
        if (!price) continue;
        // A row whose fence reference is empty or unknown never matches.
        if (inside(company, reference_id(member(row, "pu")), trip.pickup) &&
            inside(company, reference_id(member(row, "do")), trip.dropoff)) {
            ride.amount = to_cents(*price);
            ride.active_flat_rate = {{"code", member(row, "code")},
                                     {"name", member(row, "name")},
                                     {"pu", member(row, "pu")},
                                     {"do", member(row, "do")},
                                     {"price", ride.amount}};
            return ride;
        }
    }
    return ride;
}

// Hourly tiers hold the price of a booking up to `minutes`; a duration between two tiers is
// prorated by the minute between their prices, a duration within the first tier pays the first
// tier, and one beyond the last continues at the last range's price per minute.
tl::expected<Ride, std::string> hourly_ride(const json& rates, const Trip& trip,
                                            const std::string& vehicle_name) {
    struct Tier {
        double minutes;
        double price;
    };
    std::vector<Tier> tiers;
    // Tiers are read only when hourlyEnabled is a boolean true; otherwise the vehicle type counts
    // as having no hourly prices.
    if (const json& list = member(rates, "hourly"); list.is_array() && is_true(member(rates, "hourlyEnabled"))) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto price = number_of(member(list[i], "price"));
            if (!price) continue;
            auto minutes = number_of(member(list[i], "minutes"));
            // A tier's length falls back to upto hours, else to its 1-based position in hours: the
            // third row without minutes or upto lasts 180 minutes.
            if (!minutes || *minutes <= 0) {
                auto upto = number_of(member(list[i], "upto"));
                minutes = (upto && *upto > 0 ? *upto : static_cast<double>(i + 1)) * 60.0;
            }
            tiers.push_back({*minutes, *price});
        }
    }
    if (tiers.empty())
        return tl::unexpected(fmt::format("{} has no hourly prices.", vehicle_name));
    // Tiers are sorted by length, so the list may be stored in any order.
    std::sort(tiers.begin(), tiers.end(), [](const Tier& a, const Tier& b) {
        return a.minutes < b.minutes;
    });
    double minutes = trip.booked_minutes.value_or(0);
    // hourlyMinHours raises the booked duration: 1.5 gives at least 90 minutes even if fewer were
    // booked.
    if (auto least_hours = number_of(member(trip.service_type, "hourlyMinHours")))
        minutes = std::max(minutes, *least_hours * 60.0);
    if (minutes <= 0)
        return tl::unexpected(std::string("Enter the booked duration of the hourly service."));

    // The price slope between two tiers, per minute; zero when both have the same length.
    const auto per_minute = [](const Tier& low, const Tier& high) {
        return high.minutes > low.minutes ? (high.price - low.price) / (high.minutes - low.minutes)
                                          : 0.0;
    };
    // Example with tiers of 60 minutes at 100 and 120 at 180: 45 minutes pays 100, 90 pays 100 +
    // 30 × 80/60 = 140, and 150 pays 180 + 30 × 80/60 = 220.
    double amount = tiers.front().price;
    if (minutes > tiers.front().minutes) {
        const auto above = std::find_if(tiers.begin(), tiers.end(),
                                        [&](const Tier& tier) { return tier.minutes >= minutes; });
        if (above != tiers.end()) {
            // above is never the first tier here, because minutes exceeds that tier's length, so
            // above - 1 is valid.
            const Tier& low = *(above - 1);
            amount = low.price + (minutes - low.minutes) * per_minute(low, *above);
        } else {
            const Tier& last = tiers.back();
            // With one tier the overflow rate is that tier's average: 60 minutes at 100 gives
            // 100/60 per minute, so 90 minutes pays 150.
            const double rate = tiers.size() >= 2 ? per_minute(tiers[tiers.size() - 2], last)
                                                  : last.price / last.minutes;
            amount = last.price + (minutes - last.minutes) * rate;
        }
    }
    Ride ride;
    ride.amount = to_cents(amount);
    const double first_price = to_cents(tiers.front().price);
    // The spread shows the first tier as the base line, with minutes capped at its length.
    ride.rate_spread.push_back({{"base", true},
                                {"hourly", true},
                                {"rate", first_price},
                                {"minutesQty", std::min(minutes, tiers.front().minutes)}});
    if (minutes > tiers.front().minutes) {
        // Everything beyond the first tier becomes one line whose per-unit figure is the average
        // price per extra minute.
        const double extra_minutes = minutes - tiers.front().minutes;
        const double extra = to_cents(ride.amount - first_price);
        ride.rate_spread.push_back({{"base", false},
                                    {"hourly", true},
                                    {"rate", extra},
                                    {"minutesQty", extra_minutes},
                                    {"ratePerDistanceUnit", extra / extra_minutes}});
    }
    return ride;
}

// The base price covers the included distance; each band prices the distance between the
// previous band's limit (or the included distance) and its own `till`; the `remaining` band
// prices everything beyond the last limit.
tl::expected<Ride, std::string> distance_ride(const json& rates, const Trip& trip,
                                              const std::string& unit) {
    if (!trip.distance_metres)
        return tl::unexpected(std::string("The trip's distance is unknown: calculate the route first."));
    const double distance =
        *trip.distance_metres / (unit == "km" ? 1000.0 : metres_per_mile);
    const json& base = member(rates, "base");
    // includedMiles is read in the rates' unit, even for km, and is paid for by the base price; a
    // negative value counts as zero.
    const double included = std::max(0.0, amount_of(base, "includedMiles"));
    Ride ride;
    const double base_price = to_cents(amount_of(base, "price"));
    ride.amount = base_price;
    ride.rate_spread.push_back({{"base", true},
                                {"hourly", false},
                                {"rate", base_price},
                                {"distanceQty", std::min(distance, included)},
                                {"milesQty", std::min(distance, included)}});
    // Limited bands in the order of their limits, then the band for the rest of the trip: the
    // one marked `remaining`, else the last band.
    struct Band {
        double rate;
        std::optional<double> till;
    };
    std::vector<Band> limited;
    std::optional<Band> rest;
    const json& bands = member(rates, "distance");
    if (bands.is_array()) {
        for (std::size_t i = 0; i < bands.size(); ++i) {
            const auto rate = number_of(member(bands[i], "rate"));
            if (!rate) continue;
            const auto till = number_of(member(bands[i], "till"));
            // Only the first band marked remaining is kept; bands with neither remaining nor a
            // numeric till are dropped.
            if (is_true(member(bands[i], "remaining"))) {
                if (!rest) rest = Band{*rate, std::nullopt};
            } else if (till) {
                limited.push_back({*rate, till});
            }
        }
        // Without a remaining band, the last limited band in stored order also prices the distance
        // beyond every limit.
        if (!rest && !limited.empty()) rest = limited.back();
    }
    // A stable sort keeps stored order for equal limits; the later of two equal limits then
    // charges nothing, because covered already reached it.
    std::stable_sort(limited.begin(), limited.end(),
                     [](const Band& a, const Band& b) { return *a.till < *b.till; });
    double covered = included;
    // Charges from covered up to the smaller of the trip distance and up_to, with the quantity
    // rounded to hundredths, then moves covered forward. A band lying wholly within the covered
    // distance adds nothing.
    const auto charge = [&](double rate, double up_to) {
        const double to = std::min(distance, up_to);
        if (to <= covered) return;
        const double quantity = std::round((to - covered) * 100.0) / 100.0;
        const double line = to_cents(quantity * rate);
        ride.rate_spread.push_back({{"base", false},
                                    {"hourly", false},
                                    {"rate", line},
                                    {"distanceQty", quantity},
                                    {"milesQty", quantity},
                                    {"ratePerDistanceUnit", rate},
                                    {"ratePerMile", rate}});
        ride.amount = to_cents(ride.amount + line);
        covered = to;
    };
    // Example: included 5, base 20, a band to 10 at 2 and a remaining band at 1.5, for a 12-unit
    // trip. The base covers 5, the band charges 5 × 2 = 10 and the rest charges 2 × 1.5 = 3, so
    // the amount is 33.
    for (const Band& band : limited) charge(band.rate, *band.till);
    if (rest) charge(rest->rate, distance);
    return ride;
}

// Taxable unless taxable is explicitly false; absent or non-boolean values count as taxable.
bool is_taxable(const json& tax) {
    const json& flag = member(tax, "taxable");
    return !(flag.is_boolean() && !flag.get<bool>());
}

// The shape a tax takes in the fare's lists. displayName falls back to name when absent or null,
// and a non-numeric value shows as 0.
json tax_entry(const json& tax, double amount) {
    json entry = {{"id", member(tax, "id")},
                  {"name", member(tax, "name")},
                  {"displayName", member(tax, "displayName").is_null() ? member(tax, "name")
                                                                       : member(tax, "displayName")},
                  {"type", member(tax, "type")},
                  {"percentageType", member(tax, "percentageType")},
                  {"value", number_of(member(tax, "value")).value_or(0.0)},
                  {"taxable", is_taxable(tax)},
                  {"systemDefault", is_true(member(tax, "systemDefault"))},
                  {"amount", amount}};
    return entry;
}

// Government fees are records marked systemDefault or whose id starts with "system:".
bool is_government_fee(const json& tax) {
    return is_true(member(tax, "systemDefault")) || text_member(tax, "id").rfind("system:", 0) == 0;
}

// A service type switches the sales tax, card fee and company taxes off with `taxSettings`.
bool service_applies(const Trip& trip, std::string_view setting) {
    // Absent taxSettings, or a setting that is not a boolean, leave the charge on.
    const json& flag = member(member(trip.service_type, "taxSettings"), setting);
    return !(flag.is_boolean() && !flag.get<bool>());
}

}  // namespace

// Rounds to two decimals, half away from zero, with a small nudge so values stored just under a
// half cent still round outward. For example, 2.675 is held as about 267.4999999 cents, which the
// nudge lifts to 268, giving 2.68.
double to_cents(double amount) {
    const double scaled = amount * 100.0;
    const double nudge = scaled >= 0 ? 1e-7 : -1e-7;
    return std::round(scaled + nudge) / 100.0;
}

tl::expected<json, std::string> price_trip(const json& reservation, const json& vehicle_type,
                                           const CompanyRecords& company) {
    const json& rates = member(vehicle_type, "rates");
    // The name appears only in error messages, falling back from type to name to a generic phrase.
    std::string vehicle_name = text_member(vehicle_type, "type");
    if (vehicle_name.empty()) vehicle_name = text_member(vehicle_type, "name");
    if (vehicle_name.empty()) vehicle_name = "This vehicle type";
    if (!rates.is_object())
        return tl::unexpected(fmt::format("{} has no rates.", vehicle_name));

    const Trip trip = trip_of(reservation, company);
    const std::string vehicle_id = text_member(vehicle_type, "id");
    // Any distanceUnit other than "km", including none, is treated as miles.
    const std::string unit = text_member(rates, "distanceUnit") == "km" ? "km" : "mi";

    json fare = {{"vehicle", vehicle_id},
                 {"vehicleTypeId", vehicle_id},
                 {"rates", rates},
                 {"distanceUnit", unit},
                 {"tip", 0}};

    // Request-quote vehicle types return a zero-priced fare with an empty spread before the trip
    // is read, so no pricing error can occur for them.
    if (is_true(member(rates, "requestQuoteEnabled")) || is_true(member(rates, "requestQuoteMode"))) {
        fare["requestQuote"] = true;
        fare["quoteRequest"] = true;
        fare["price"] = 0;
        fare["roundedPrice"] = 0;
        fare["rateSpread"] = json::array();
        return fare;
    }

    // The ride.
    Ride ride = TRY(flat_ride(rates, trip, company));
    // A matching flat rate replaces hourly and distance pricing entirely; only without one is the
    // trip priced by hours or by distance.
    if (ride.active_flat_rate.is_null())
        ride = TRY(trip.hourly ? hourly_ride(rates, trip, vehicle_name)
                               : distance_ride(rates, trip, unit));
    // The minimum rate applies only to hourly and distance prices, never to a flat rate.
    if (ride.active_flat_rate.is_null()) {
        if (auto minimum = number_of(member(rates, "miniumRate"));
            minimum && ride.amount < *minimum) {
            ride.amount = to_cents(*minimum);
            ride.minimum_applied = ride.amount;
        }
    }
    fare["rateSpread"] = ride.rate_spread;
    if (!ride.active_flat_rate.is_null()) fare["activeFlatRate"] = ride.active_flat_rate;
    if (ride.minimum_applied) fare["miniumRate"] = *ride.minimum_applied;

    json subtotals = json::object();
    // Stops and waiting.
    const double stops = to_cents(static_cast<double>(trip.stops.size()) * amount_of(rates, "stop"));
    const double waiting = to_cents(trip.waiting_minutes * amount_of(rates, "waitingTime") / 60.0);
    fare["stops"] = trip.stops;
    subtotals["stops"] = stops;
    subtotals["waitingTimeMinutesTotal"] = trip.waiting_minutes;
    subtotals["waitingTimePriceTotal"] = waiting;
    // afterRideDetails is also the base for percentage overrides and for on-base percentage taxes
    // below.
    const double after_ride = to_cents(ride.amount + stops + waiting);
    subtotals["afterRideDetails"] = after_ride;

    // Increases and decreases.
    json enabled_overrides = json::array();
    json valid_overrides = json::array();
    double after_overrides = after_ride;
    for (const auto& record : company.overrides) {
        // Every enabled record is listed in enabledOverrides, even one that the filters below
        // reject.
        if (!is_true(member(record, "enabled"))) continue;
        enabled_overrides.push_back(record);
        if (!profile_admits(record, trip) || !list_admits(member(record, "vehicleTypes"), vehicle_id) ||
            !list_admits(member(record, "serviceTypes"), trip.service_type_id) ||
            !schedule_admits(record, trip) || !geofence_applies(record, trip, company))
            continue;
        const double value = amount_of(record, "value");
        const bool percentage = text_member(record, "type") == "percentage";
        // Percentages are taken of afterRideDetails, not of the running total, so they do not
        // compound: two 10% increases on 100 add 10 each, giving 120. A negative value is a
        // decrease.
        const double unit_value = to_cents(percentage ? value * after_ride / 100.0 : value);
        json applied = record;
        applied["value"] = value;
        applied["unitValue"] = unit_value;
        valid_overrides.push_back(std::move(applied));
        after_overrides = to_cents(after_overrides + unit_value);
    }
    // Decreases can take the running total below zero, but the result is floored at zero here.
    after_overrides = std::max(0.0, after_overrides);
    subtotals["afterOverrides"] = after_overrides;

    // Promo codes: discounts.
    json enabled_promos = json::array();
    json valid_promos = json::array();
    double after_discount = after_overrides;
    for (const auto& record : company.bonuses) {
        if (!is_true(member(record, "enabled"))) continue;
        enabled_promos.push_back(record);
        // The record's code is trimmed and upper-cased like the trip's codes, so case and
        // surrounding spaces do not matter.
        const std::string code = upper_ascii(trimmed(text_member(record, "code")));
        if (code.empty() ||
            std::find(trip.promo_codes.begin(), trip.promo_codes.end(), code) == trip.promo_codes.end())
            continue;
        // Unlike overrides, promos check no company profile and use only the calendar-date window,
        // not the full schedule.
        if (!list_admits(member(record, "vehicleTypes"), vehicle_id) ||
            !list_admits(member(record, "serviceTypes"), trip.service_type_id) ||
            !date_admits(record, trip) || !geofence_applies(record, trip, company))
            continue;
        // The value's sign is ignored, and percentages are of afterOverrides, so two 10% codes on
        // 100 take 10 each.
        const double value = std::abs(amount_of(record, "value"));
        const bool percentage = text_member(record, "type") == "percentage";
        double discount = to_cents(percentage ? value * after_overrides / 100.0 : value);
        // A fixed 30 code with 20 left takes only 20, and unitValue records that smaller amount.
        discount = std::min(discount, after_discount);  // a discount never makes the fare negative
        json applied = record;
        applied["value"] = value;
        applied["unitValue"] = -discount;
        valid_promos.push_back(applied);
        after_discount = to_cents(after_discount - discount);
    }
    subtotals["afterDiscount"] = after_discount;

    // Company taxes that apply to this trip, then the system taxes of a TLC-eligible profile
    // (unless the company keeps a record of the same id).
    std::vector<const json*> candidate_taxes;
    if (company.taxes.is_array()) {
        for (const auto& tax : company.taxes) candidate_taxes.push_back(&tax);
    }
    // System taxes are added only for a profile that eligible_for_system_taxes accepts.
    if (eligible_for_system_taxes(company.company_profile)) {
        for (const auto& tax : system_tax_records()) {
            const std::string id = text_member(tax, "id");
            const bool kept_by_company =
                std::any_of(candidate_taxes.begin(), candidate_taxes.end(),
                            [&](const json* own) { return text_member(*own, "id") == id; });
            if (!kept_by_company) candidate_taxes.push_back(&tax);
        }
    }
    json taxes_all = json::array();
    json applied_taxes = json::array();
    json on_base = json::array();
    json on_total = json::array();
    std::vector<json> fixed;
    // A service type with taxSettings.taxes false skips every company and system tax, and taxesAll
    // then stays empty.
    if (service_applies(trip, "taxes")) {
        for (const json* candidate : candidate_taxes) {
            const json& tax = *candidate;
            if (!is_true(member(tax, "enabled"))) continue;
            // taxesAll lists every enabled tax, before the profile and geofence filters.
            taxes_all.push_back(tax_entry(tax, 0));
            if (!profile_admits(tax, trip) || !geofence_applies(tax, trip, company)) continue;
            const std::string type = text_member(tax, "type");
            const std::string applies_on = text_member(tax, "percentageType");
            // Types other than fixed and percentage are dropped. A percentage with any
            // percentageType other than "total" is priced on the base.
            if (type == "fixed") {
                fixed.push_back(tax);
            } else if (type == "percentage" && applies_on == "total") {
                on_total.push_back(tax);
            } else if (type == "percentage") {
                // On-base percentages are of afterRideDetails, before overrides and discounts, and
                // are priced as soon as they are found.
                on_base.push_back(tax_entry(tax, to_cents(amount_of(tax, "value") * after_ride / 100.0)));
            }
        }
    }

    // The discounted fare opens the taxable total. Each on-base tax joins the taxable or the
    // not-taxable total by its own flag.
    double taxable = after_discount;
    double not_taxable = 0;
    for (const auto& tax : on_base) {
        (tax["taxable"].get<bool>() ? taxable : not_taxable) += tax["amount"].get<double>();
        applied_taxes.push_back(tax);
    }
    taxable = to_cents(taxable);
    not_taxable = to_cents(not_taxable);
    subtotals["appliedOnBase"] = !on_base.empty();
    subtotals["onBaseTaxList"] = on_base;
    subtotals["afterAppliedOnBaseTaxable"] = taxable;
    subtotals["afterAppliedOnBaseNoTaxable"] = not_taxable;

    // Add-ons at the vehicle type's prices, and extras.
    json priced_add_ons = json::array();
    const json& rate_add_ons = member(rates, "addons");
    // Each chosen add-on is priced from the vehicle type's addons list by id; when several entries
    // share an id, the last one wins. Add-ons with no positive qty, no enabled rate or no numeric
    // price are left out.
    for (const auto& chosen : trip.add_ons) {
        const double quantity = amount_of(chosen, "qty");
        if (quantity <= 0) continue;
        const std::string id = reference_id(chosen);
        const json* rate = nullptr;
        if (rate_add_ons.is_array()) {
            for (const auto& entry : rate_add_ons) {
                if (reference_id(entry) == id) rate = &entry;
            }
        }
        if (!rate || !is_true(member(*rate, "enabled"))) continue;
        const auto price = number_of(member(*rate, "price"));
        if (!price) continue;
        std::string name = text_member(chosen, "name");
        if (name.empty()) name = text_member(*rate, "name");
        priced_add_ons.push_back({{"id", id}, {"name", name}, {"qty", quantity}, {"price", *price}});
        // Add-ons always join the taxable total, at price × qty rounded per add-on.
        taxable += to_cents(*price * quantity);
    }
    json extras = json::object();
    for (const char* key : {"accessible", "childSeat", "meetAndGreet", "petFriendly"}) {
        const json& setting = member(member(rates, "extras"), key);
        const auto price = number_of(member(setting, "price"));
        // An extra is charged only when the reservation asks for it and the rates both enable it
        // and give it a numeric price.
        const bool priced = is_true(trip.extras[key]) && is_true(member(setting, "enabled")) && price;
        extras[key] = priced;
        if (priced) taxable += to_cents(*price);
    }
    taxable = to_cents(taxable);
    fare["addons"] = priced_add_ons;
    fare["extras"] = extras;
    subtotals["afterAddonsTaxable"] = taxable;
    subtotals["afterAddonsNoTaxable"] = not_taxable;

    // Fixed fees: the company's own follow their `taxable`; government fees are never taxed.
    double fixed_total = 0;
    for (const auto& tax : fixed) {
        const double value = to_cents(amount_of(tax, "value"));
        json entry = tax_entry(tax, value);
        // Government fees go to the not-taxable total even when marked taxable, and their entry
        // shows taxable false.
        const bool in_taxable = !is_government_fee(tax) && is_taxable(tax);
        if (is_government_fee(tax)) entry["taxable"] = false;
        (in_taxable ? taxable : not_taxable) += value;
        fixed_total += value;
        applied_taxes.push_back(entry);
    }
    taxable = to_cents(taxable);
    not_taxable = to_cents(not_taxable);
    // fixedTaxes sums every fixed fee, taxable or not.
    subtotals["fixedTaxes"] = to_cents(fixed_total);
    subtotals["afterFixedTaxesTaxable"] = taxable;
    subtotals["afterFixedTaxesNoTaxable"] = not_taxable;

    // Sales tax on the taxable amount.
    const double sale_tax_percent =
        service_applies(trip, "saleTax") ? amount_of(company.company_profile, "saleTax") : 0.0;
    const double sale_tax = to_cents(taxable * sale_tax_percent / 100.0);
    subtotals["saleTax"] = sale_tax_percent;
    subtotals["saleTaxBase"] = taxable;
    subtotals["afterSaleTaxUnit"] = sale_tax;
    // From here the sales tax is part of the taxable total that the card fee and the on-total
    // percentages see.
    taxable = to_cents(taxable + sale_tax);
    subtotals["afterSaleTaxTaxable"] = taxable;
    subtotals["afterSaleTaxNoTaxable"] = not_taxable;

    // Card fee on everything so far, kept in its two parts.
    const double card_fee_percent = service_applies(trip, "creditCardFee")
                                        ? amount_of(company.company_profile, "creditCardFee")
                                        : 0.0;
    // The card fee is computed and rounded separately on each part, so the not-taxable share can
    // be reported on its own.
    const double fee_on_taxable = to_cents(taxable * card_fee_percent / 100.0);
    const double fee_on_not_taxable = to_cents(not_taxable * card_fee_percent / 100.0);
    subtotals["creditCardFeeBase"] = to_cents(taxable + not_taxable);
    subtotals["creditCardFeeUnitTaxable"] = fee_on_taxable;
    subtotals["creditCardFeeUnitNoTaxable"] = fee_on_not_taxable;
    const double before_total_taxes =
        to_cents(taxable + not_taxable + fee_on_taxable + fee_on_not_taxable);
    subtotals["priceTotalNoTaxes"] = before_total_taxes;

    // Percentages of the total (the Black Car Fund among them).
    json on_total_entries = json::array();
    double total_taxes = 0;
    for (const auto& tax : on_total) {
        // Every on-total percentage is of priceTotalNoTaxes, so they do not compound on each
        // other.
        const double amount = to_cents(amount_of(tax, "value") * before_total_taxes / 100.0);
        json entry = tax_entry(tax, amount);
        // The black car fund is additionally reported with its base in subtotals, and its entry is
        // shown as not taxable.
        if (text_member(tax, "id") == "system:black-car-fund") {
            subtotals["blackCarFundAmount"] = amount;
            subtotals["blackCarFundBase"] = before_total_taxes;
            entry["taxable"] = false;
        }
        total_taxes += amount;
        on_total_entries.push_back(entry);
        applied_taxes.push_back(entry);
    }
    subtotals["onTotalTaxList"] = std::move(on_total_entries);
    subtotals["lastTaxable"] = taxable;
    // lastNoTaxable gathers the not-taxable total, its share of the card fee and every on-total
    // tax.
    subtotals["lastNoTaxable"] = to_cents(not_taxable + fee_on_not_taxable + total_taxes);

    const double price = to_cents(before_total_taxes + total_taxes);
    // Moved, not copied: the candidate lists are most of a fare's size.
    fare["enabledOverrides"] = std::move(enabled_overrides);
    fare["validOverrides"] = std::move(valid_overrides);
    fare["enabledPromoCodes"] = std::move(enabled_promos);
    fare["validPromoCodes"] = std::move(valid_promos);
    // enabledTaxes is copied before taxesAll moves the same list on the next line, so these two
    // lines must stay in this order.
    fare["enabledTaxes"] = taxes_all;
    fare["taxesAll"] = std::move(taxes_all);
    fare["taxes"] = std::move(applied_taxes);
    fare["subtotals"] = std::move(subtotals);
    // price and roundedPrice are the same value, already rounded to cents.
    fare["price"] = price;
    fare["roundedPrice"] = price;
    return fare;
}

}  // namespace lc::pricing
