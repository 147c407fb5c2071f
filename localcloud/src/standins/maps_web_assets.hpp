#pragma once
// Files of localcloud/web/maps compiled into the binary, so the stand-in works wherever the
// executable is copied. Generated at build time by embed_files.cmake.

#include <string_view>

namespace lc::standins {

std::string_view maps_script_source();
std::string_view maps_gazetteer_source();

}  // namespace lc::standins
