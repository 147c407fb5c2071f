/*
 * Implements the shared text helpers. Case mapping touches only ASCII letters, trimming narrows a
 * view before making one copy, and loose name comparison is built from the two.
 */
#include "text.hpp"

namespace lc {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        // Bytes of UTF-8 sequences lie outside 'A'..'Z' whether char is signed or not, so they
        // pass through unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string trimmed(std::string_view text) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // Input that is all white space ends as an empty view, so the result is "".
    return std::string(text);
}

std::string lower_trimmed(std::string_view text) { return lower_ascii(trimmed(text)); }

bool same_name(std::string_view left, std::string_view right) {
    // " Kitchen\t" and "kitchen" compare equal.
    return lower_trimmed(left) == lower_trimmed(right);
}

std::string text_member(const nlohmann::json& object, std::string_view member) {
    if (!object.is_object()) return {};
    auto it = object.find(member);
    // A member that holds a number or null also gives "", just as an absent one does.
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace lc
