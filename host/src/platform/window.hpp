#pragma once
// The seam between the host and its window system. One backend per platform implements these
// functions (platform/gtk/ here); nothing outside platform/ includes a toolkit header.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "assets/asset_resolver.hpp"
#include "bridge/command_table.hpp"
#include "navigation_policy.hpp"

namespace tovra::platform {

enum class Automation { Off, On };

using tovra::app_origin;

struct WindowSettings {
    std::string label;  // "main"
    std::string title;
    int width = 0;  // initial inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::string background_colour;         // painted before the first frame, "#rrggbb"
    std::string start_path;                // under app_origin, e.g. "/index.html"
    std::filesystem::path data_directory;  // local storage, IndexedDB
    std::filesystem::path cache_directory;
    Automation automation = Automation::Off;
    std::string automation_name;             // the browser name WebDriver sessions see
    std::vector<std::string> frame_origins;  // origins the page may show in frames
};

// What the window asks of the host. Every call arrives on the main thread.
class WindowDelegate {
  public:
    virtual ~WindowDelegate() = default;
    virtual assets::AssetResponse serve_asset(std::string_view path) = 0;
    virtual std::string presence_script() = 0;
    // A bridge message from a page on the app origin; answered through the transport.
    virtual void handle_message(std::string_view text,
                                std::shared_ptr<bridge::ReplyTransport> transport) = 0;
    // Where a download the page started is saved: a new, empty file that reserves the name
    // (never an existing file); the download replaces it.
    virtual tl::expected<std::filesystem::path, std::string> download_destination(
        std::string_view suggested_name) = 0;
};

// Initialises the toolkit, creates the window with its browser control, loads the start
// document and runs the event loop until the window closes. Main thread only.
tl::expected<void, std::string> run_main_window(const WindowSettings& settings,
                                                WindowDelegate& delegate);

// Runs work on the main thread after delay; callable from any thread.
void post_to_main_thread(std::function<void()> work,
                         std::chrono::milliseconds delay = std::chrono::milliseconds{0});

}  // namespace tovra::platform
