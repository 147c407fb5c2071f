/*
 * Writes UTC-timestamped lines to standard error and escapes request text before it is logged.
 */
#include "http/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

namespace lc {

void Logger::write(Level level, std::string_view line) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // Milliseconds within the current second, because time_t holds whole seconds; they print
    // zero-padded, as in ".007".
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    const char* tag = level == Level::Info ? "" : level == Level::Warning ? "warning: " : "error: ";
    std::fputs(fmt::format("{}.{:03}Z {}{}\n", stamp, millis, tag, line).c_str(), stderr);
}

std::string escape_for_log(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        // DEL and bytes from 0x80 up are escaped as well. Escaping the backslash keeps a literal
        // "\x0a" in the input distinct, since it becomes "\x5cx0a".
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += fmt::format("\\x{:02x}", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace lc
