/*
 * Finds the export folder: GLib's XDG download directory when it is set and non-empty, else
 * Downloads under the home directory.
 */
#include "commands/downloads_folder.hpp"

#include <glib.h>

namespace tovra::commands {

tl::expected<std::filesystem::path, std::string> locate_downloads() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        folder != nullptr && *folder != '\0') {
        return std::filesystem::path{folder};
    }
    const char* home = g_get_home_dir();
    // A missing, empty or root home directory is an error, so nothing is ever written to
    // /Downloads.
    if (home == nullptr || *home == '\0' || std::string_view{home} == "/") {
        return tl::make_unexpected(std::string{
            "Unable to locate Downloads: no download directory is configured and the home "
            "directory is unknown"});
    }
    return std::filesystem::path{home} / "Downloads";
}

}  // namespace tovra::commands
