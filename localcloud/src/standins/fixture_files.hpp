#pragma once
// Files of localcloud/fixtures compiled into the binary. Generated at build time by
// embed_files.cmake.

#include <string_view>

namespace lc::standins {

std::string_view tlc_registry_source();
std::string_view flight_fixture_source();

}  // namespace lc::standins
