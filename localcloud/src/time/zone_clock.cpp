/*
 * Converts between a wall-clock date and time in a named zone and Unix seconds. It does this by
 * briefly pointing the C library's TZ at that zone. Both conversions first vet the zone name
 * against the system's zone files. They then run the C call inside in_zone, which holds one
 * process-wide mutex while TZ is switched and restores the earlier setting afterwards.
 */
#include "time/zone_clock.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace lc::zone_clock {

namespace {

// TZ is process-wide state, so a single mutex serves every conversion.
std::mutex& zone_switch() {
    static std::mutex mutex;
    return mutex;
}

// Runs `convert` with TZ set to `zone`, then restores the process's zone.
template <typename Convert>
auto in_zone(std::string_view zone, Convert convert) {
    std::lock_guard lock(zone_switch());
    const char* previous = std::getenv("TZ");
    // Copied before setenv, because the pointer from getenv may not stay valid once TZ is
    // replaced.
    const std::string saved = previous ? previous : "";
    setenv("TZ", std::string(zone).c_str(), 1);
    tzset();
    auto result = convert();
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // tzset again, so the C library's zone data matches the restored TZ.
    tzset();
    return result;
}

}  // namespace

bool is_zone_name(std::string_view zone) {
    // Rejecting a leading '/' and any ".." keeps the name inside the zoneinfo directory once it is
    // appended below.
    if (zone.empty() || zone.size() > 64 || zone.front() == '/' ||
        zone.find("..") != std::string_view::npos)
        return false;
    for (char c : zone) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' ||
              c == '+'))
            return false;
    }
    return std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone);
}

std::optional<std::int64_t> local_to_unix(std::string_view date, std::string_view time,
                                          std::string_view zone, int days_later) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // The widths cap digits but check no ranges: "2024-13-40" parses, and mktime normalises it.
    if (std::sscanf(std::string(date).c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3 ||
        std::sscanf(std::string(time).c_str(), "%2d:%2d", &hour, &minute) != 2 ||
        !is_zone_name(zone)) {
        return std::nullopt;
    }
    const std::time_t seconds = in_zone(zone, [&] {
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        // Adding to tm_mday lets mktime roll the date over: January 31 with days_later 1 becomes
        // February 1.
        parts.tm_mday = day + days_later;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        // -1 leaves it to mktime to decide whether daylight saving applies at that wall time.
        parts.tm_isdst = -1;
        return std::mktime(&parts);
    });
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

std::optional<LocalTime> unix_to_local(std::int64_t seconds, std::string_view zone) {
    if (!is_zone_name(zone)) return std::nullopt;
    const auto parts = in_zone(zone, [&] {
        const std::time_t instant = static_cast<std::time_t>(seconds);
        std::tm out{};
        // Fills a tm owned by the lambda, which is returned by value before TZ is restored.
        localtime_r(&instant, &out);
        return out;
    });
    // For example, 14:30 gives minute_of_day 14 * 60 + 30 = 870.
    return LocalTime{fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1,
                                 parts.tm_mday),
                     parts.tm_wday, parts.tm_hour * 60 + parts.tm_min};
}

}  // namespace lc::zone_clock
