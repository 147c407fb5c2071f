#pragma once
// Small text readings every module shares: ASCII case, trimming, names compared loosely, and a
// JSON member read as text.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lc {

std::string lower_ascii(std::string_view text);
std::string upper_ascii(std::string_view text);
// Without leading and trailing white space (space, tab, line breaks, form feed, vertical tab).
std::string trimmed(std::string_view text);
std::string lower_trimmed(std::string_view text);
// Names compared after trimming, without regard to case.
bool same_name(std::string_view left, std::string_view right);
// The member's text, or "" when it is absent, not text, or `object` is not an object.
std::string text_member(const nlohmann::json& object, std::string_view member);

}  // namespace lc
