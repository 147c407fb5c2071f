#pragma once
// One line per event on standard error, prefixed with the UTC time. Never given secrets:
// callers log paths without their query (download tokens travel there) and no bodies.

#include <string>
#include <string_view>

namespace lc {

class Logger {
public:
    enum class Level { Info, Warning, Error };
    virtual ~Logger() = default;
    virtual void write(Level level, std::string_view line);
    void info(std::string_view line) { write(Level::Info, line); }
    void warning(std::string_view line) { write(Level::Warning, line); }
    void error(std::string_view line) { write(Level::Error, line); }
};

// Text from a request made safe for one log line: control characters, bytes outside ASCII and
// the backslash itself are written as \xNN, so a request cannot forge or hide log lines.
std::string escape_for_log(std::string_view text);

}  // namespace lc
