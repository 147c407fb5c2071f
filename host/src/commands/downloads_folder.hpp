#pragma once

#include <filesystem>
#include <string>
#include <tl/expected.hpp>

namespace tovra::commands {

// The user's XDG download directory, else ~/Downloads. Error: "Unable to locate Downloads: ...".
// GLib reads the XDG settings once per process (tests point HOME/XDG_CONFIG_HOME elsewhere
// before start). Any thread after the first call on the main thread.
tl::expected<std::filesystem::path, std::string> locate_downloads();

}  // namespace tovra::commands
