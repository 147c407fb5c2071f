/*
 * Parses and orders semantic version strings. parse_version drops an optional leading v or V,
 * checks and discards build metadata after '+', splits pre-release identifiers after the first
 * '-', then requires exactly three dot-separated numbers without leading zeros. Version's ordering
 * compares the three numbers, then pre-release identifiers by semantic-version precedence.
 * is_newer_version combines both and counts a parse failure as not newer.
 */
#include "update/version.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace tovra::update {
namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "0" passes, "01" fails. A value past the uint64 range makes from_chars report an error, so it
// fails too.
bool parse_number(std::string_view text, std::uint64_t& out) {
    if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

// Empty parts are kept: "1..2" gives {"1", "", "2"} and "" gives {""}, so stray dots fail the
// later identifier or number checks.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + 1) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool is_identifier(std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// Numeric identifiers compare by length, then by text, which gives numeric order since leading
// zeros are refused: "9" < "10". A numeric identifier sorts below an alphanumeric one. Otherwise
// the comparison is bytewise, so "Beta" < "alpha".
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& other) const {
    if (auto c = major <=> other.major; c != 0) return c;
    if (auto c = minor <=> other.minor; c != 0) return c;
    if (auto c = patch <=> other.patch; c != 0) return c;
    // A pre-release sorts before the release it leads to.
    if (prerelease.empty() && other.prerelease.empty()) return std::strong_ordering::equal;
    if (prerelease.empty()) return std::strong_ordering::greater;
    if (other.prerelease.empty()) return std::strong_ordering::less;
    // When all shared identifiers are equal, the longer list is greater: "alpha" < "alpha.1".
    for (std::size_t i = 0; i < std::min(prerelease.size(), other.prerelease.size()); ++i) {
        if (auto c = compare_identifier(prerelease[i], other.prerelease[i]); c != 0) return c;
    }
    return prerelease.size() <=> other.prerelease.size();
}

tl::expected<Version, std::string> parse_version(std::string_view text) {
    const auto invalid = [&] {
        return tl::make_unexpected(fmt::format("\"{}\" is not a valid version number.", text));
    };
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
    // Build identifiers need only be non-empty and made of [0-9A-Za-z-]; leading zeros are allowed
    // here. A bare trailing '+' splits to {""} and fails.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        for (auto part : split(rest.substr(plus + 1), '.')) {
            if (!is_identifier(part)) return invalid();
        }
        rest = rest.substr(0, plus);
    }
    Version version;
    // Searched after the build part is cut off, at the first dash, so "1.0.0-rc-1" has the single
    // identifier "rc-1".
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto part : split(rest.substr(dash + 1), '.')) {
            if (!is_identifier(part) ||
                (all_digits(part) && part.size() > 1 && part.front() == '0')) {
                return invalid();
            }
            version.prerelease.emplace_back(part);
        }
        rest = rest.substr(0, dash);
    }
    // Example: "v1.2.3-rc.1+b5" leaves "1.2.3" here, giving 1, 2, 3 with prerelease {"rc", "1"}.
    auto numbers = split(rest, '.');
    if (numbers.size() != 3 || !parse_number(numbers[0], version.major) ||
        !parse_number(numbers[1], version.minor) || !parse_number(numbers[2], version.patch)) {
        return invalid();
    }
    return version;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    auto a = parse_version(candidate);
    auto b = parse_version(current);
    return a && b && *a > *b;
}

}  // namespace tovra::update
