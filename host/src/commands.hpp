#pragma once
// The host commands the page may call through window.__TOVRA_HOST__.invoke(name, args).
// host/README.md lists each command's arguments and result for front-end code.

#include <functional>
#include <memory>
#include <string_view>

#include "bridge/command_table.hpp"
#include "update/updater.hpp"

namespace tovra::commands {

// {filename: text, contents: text} -> the written file's full path (text).
inline constexpr std::string_view save_csv_command = "save_csv";
// {} -> the version text, "0.1.12".
inline constexpr std::string_view app_version_command = "app_version";
// {headers?: {name: text}} -> null, or {handle, version, currentVersion, date, body}.
inline constexpr std::string_view update_check_command = "update_check";
// {handle, channel?, headers?} -> null once installed; events {event: "Started", data:
// {contentLength}} then {event: "Progress", data: {chunkLength}} on the channel.
inline constexpr std::string_view update_download_and_install_command =
    "update_download_and_install";
// {handle} -> null.
inline constexpr std::string_view update_release_command = "update_release";
// {} -> null, then the process re-executes itself.
inline constexpr std::string_view restart_command = "restart";

struct HostServices {
    std::shared_ptr<update::Updater> updater;
    // Runs blocking work off the main thread.
    std::function<void(std::function<void()>)> run_in_background;
    // Re-executes the program once the reply has left; called on the main thread.
    std::function<void()> schedule_restart;
};

// The program's own command (save_csv) and the application version query.
void register_own_commands(bridge::CommandTable& table, std::string_view version);
// The update plugin: check, download and install, release.
void register_update_commands(bridge::CommandTable& table, const HostServices& services);
// The process plugin: restart.
void register_process_commands(bridge::CommandTable& table, const HostServices& services);

}  // namespace tovra::commands
