#pragma once
// The built front end at "/": files from one directory, index.html for extension-less paths
// (the single-page app's own routes), 404 for missing assets. Paths that try to leave the
// directory are refused.

#include <filesystem>
#include <optional>
#include <string_view>

#include "http/http.hpp"

namespace lc::http {

std::string_view content_type_for(const std::filesystem::path& file);

// The file under `root` that answers `decoded_path`, or nullopt (404).
std::optional<std::filesystem::path> resolve_static_path(const std::filesystem::path& root,
                                                         std::string_view decoded_path);

// Serves GET and HEAD "/*" from `root` (routes with longer patterns win).
void register_static_files(Router& router, std::filesystem::path root);

}  // namespace lc::http
