#pragma once

#include <string>
#include <string_view>

namespace tovra::assets {

// Content-Type for a served path, with "; charset=utf-8" on text types; any thread.
std::string content_type_for(std::string_view path);

bool is_html(std::string_view path);

}  // namespace tovra::assets
