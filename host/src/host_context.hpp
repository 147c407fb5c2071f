#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "assets/asset_table.hpp"
#include "platform/window.hpp"
#include "update/updater.hpp"

namespace tovra {

// What the command line chose.
struct HostOptions {
    platform::Automation automation = platform::Automation::Off;
    std::string local_cloud;      // origin of the local cloud (local profile), empty in cloud
    std::string update_endpoint;  // address of latest.json
};

// --automation; --local-cloud URL and --update-endpoint URL (local profile only). Options the
// toolkit reads (--display, ...) pass through untouched.
tl::expected<HostOptions, std::string> parse_command_line(const std::vector<std::string>& args);

// Reduces an address to its origin ("http://127.0.0.1:5001"); refuses anything that is not a
// plain http(s) origin, since it is written into the security policy.
tl::expected<std::string, std::string> normalise_origin(std::string_view url);

// Everything the process needs to run, built once at start and read-only afterwards.
struct HostContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    platform::WindowSettings window;
    std::string content_security_policy;
    std::string page_secret;  // per run; only the presence script and the bridge know it
    std::string presence_script;
    update::UpdateSettings update;
    std::span<const assets::AssetEntry> assets;
    HostOptions options;
};

tl::expected<std::unique_ptr<HostContext>, std::string> build_host_context(
    const HostOptions& options, std::span<const assets::AssetEntry> assets);

enum class ContextFailure { ThreadUnavailable, BuildFailed };
struct ContextError {
    ContextFailure failure;
    std::string detail;
};

// Runs build on a separate thread with an 8 MiB stack and waits for it.
tl::expected<std::unique_ptr<HostContext>, ContextError> build_on_large_stack(
    const std::function<tl::expected<std::unique_ptr<HostContext>, std::string>()>& build);

}  // namespace tovra
