#pragma once
// Wall clocks of IANA time zones: a local date and time to an instant and back. The C library
// converts only in the process's own zone, so every conversion switches TZ under one lock;
// everything in the local cloud that needs another zone's wall clock goes through here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lc::zone_clock {

// True for a name of the system's zone database ("America/New_York"); refuses paths.
bool is_zone_name(std::string_view zone);

// Wall time "HH:MM" on "YYYY-MM-DD" in `zone`, as Unix seconds (days_later moves the date).
// nullopt for malformed input or an unknown zone. A time skipped by a clock change resolves
// as the C library does (forward by the gap).
std::optional<std::int64_t> local_to_unix(std::string_view date, std::string_view time,
                                          std::string_view zone, int days_later = 0);

struct LocalTime {
    std::string date;     // "YYYY-MM-DD"
    int weekday = 0;      // 0 = Sunday
    int minute_of_day = 0;
};

// The wall clock of `zone` at an instant; nullopt for an unknown zone.
std::optional<LocalTime> unix_to_local(std::int64_t seconds, std::string_view zone);

}  // namespace lc::zone_clock
