/*
 * Decides whether a terms or website address is a well-formed absolute http or https address and,
 * if so, answers 200 or 404 without fetching anything. terms_url_status checks length and
 * characters, splits off the scheme, drops any user info before the last '@', splits a trailing
 * port from the host, and passes the pieces to is_port and is_host. Only a host in the ".invalid"
 * domain yields 404, and every rejection carries a readable reason instead of a status.
 */
#include "api/profiles/terms_url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "text.hpp"

namespace lc::api::profiles {

namespace {

// Addresses longer than this many bytes are refused before any parsing.
constexpr std::size_t max_url_length = 2048;

bool is_label_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

// A DNS name (labels of letters, digits and hyphens, 1 to 63 long, not starting or ending with
// a hyphen), an IPv4 address, or a bracketed IPv6 address.
bool is_host(std::string_view host) {
    // 253 bytes is the longest DNS name; the same cap also applies to bracketed hosts.
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') {
        // At least two characters must sit between the brackets, so "[::]" passes this test and
        // "[:]" does not.
        if (host.size() < 4 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    // One trailing dot, as in "example.com.", marks a fully qualified name and is not an empty
    // label; a second trailing dot still leaves an empty label and fails.
    if (host.back() == '.') host.remove_suffix(1);
    std::size_t start = 0;
    // Walks the labels between dots: for "a.bc" the labels are "a" (end 1) and "bc" (end clamped
    // to 4), then start becomes 5 and the loop stops; "a..b" fails on its empty label.
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(), is_label_character)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool is_port(std::string_view port) {
    // Six or more digits can't be 65535 or less, so stoi below never sees a number that overflows
    // int.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int number = std::stoi(std::string(port));
    // Port 0 and "65536" are refused, while "00080" passes as 80.
    return number >= 1 && number <= 65535;
}

}  // namespace

tl::expected<int, std::string> terms_url_status(std::string_view url) {
    if (url.empty()) return tl::unexpected(std::string("the address is empty"));
    if (url.size() > max_url_length)
        return tl::unexpected(
            fmt::format("the address is longer than {} characters", max_url_length));
    // Bytes at or below 0x20 cover space and the control characters, and 0x7f is DEL; bytes above
    // 0x7f are not refused here.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return tl::unexpected(std::string("the address contains spaces or control characters"));
    }
    const std::size_t scheme_end = url.find("://");
    // With no "://" the scheme is taken as empty and fails the http/https test, so the scheme_end
    // + 3 below is only reached with a real match.
    const std::string scheme =
        lower_ascii(url.substr(0, scheme_end == std::string_view::npos ? 0 : scheme_end));
    if (scheme != "http" && scheme != "https")
        return tl::unexpected(std::string("the address must start with http:// or https://"));

    std::string_view rest = url.substr(scheme_end + 3);
    // The authority ends at the first '/', '?' or '#', or at the end of the address.
    std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    // A colon counts as a port separator only after any closing bracket, so "[::1]" has no port
    // while "[::1]:8080" has port 8080.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        if (!is_port(authority.substr(colon + 1)))
            return tl::unexpected(std::string("the port must be a number from 1 to 65535"));
        host = authority.substr(0, colon);
    }
    if (!is_host(host))
        return tl::unexpected(fmt::format("\"{}\" is not a host name", std::string(host)));

    // The lower-cased copy with one trailing dot removed is compared, so "Terms.Example.INVALID."
    // gives 404 and "example.com" gives 200.
    std::string name = lower_ascii(host);
    if (!name.empty() && name.back() == '.') name.pop_back();
    const bool reserved_invalid = name == "invalid" || name.ends_with(".invalid");
    return reserved_invalid ? 404 : 200;
}

}  // namespace lc::api::profiles
