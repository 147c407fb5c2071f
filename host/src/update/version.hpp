#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace tovra::update {

// A semantic version (MAJOR.MINOR.PATCH[-pre.release][+build]); a leading "v" is accepted.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // empty for a release

    // Semantic-version precedence; build metadata is ignored.
    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

tl::expected<Version, std::string> parse_version(std::string_view text);

// True only when candidate parses and is strictly newer than current.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace tovra::update
