#pragma once
// Files of localcloud/web/stripe compiled into the binary. Generated at build time by
// embed_files.cmake.

#include <string_view>

namespace lc::standins {

std::string_view card_script_source();
std::string_view card_frame_page_source();
std::string_view card_frame_script_source();

}  // namespace lc::standins
