// Tovra Company desktop host: builds the application context, registers the host commands and
// runs the one window whose browser control shows the embedded front end.
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_resolver.hpp"
#include "build_settings.hpp"
#include "commands.hpp"
#include "commands/save_csv.hpp"
#include "host_context.hpp"
#include "platform/window.hpp"

namespace {

[[noreturn]] void fatal(std::string_view message, std::string_view detail) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "  (%.*s)\n", static_cast<int>(detail.size()), detail.data());
    }
    std::exit(1);
}

// What a restart re-executes: this program's path as it was at start (an update replaces the
// file under that path) and the original arguments.
struct RestartPlan {
    std::string executable;
    std::vector<std::string> arguments;

    [[noreturn]] void exec() const {
        std::vector<char*> argv;
        for (const auto& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        std::fflush(nullptr);
        ::execv(executable.c_str(), argv.data());
        fatal("unable to restart the Tovra company desktop application", std::strerror(errno));
    }
};

std::string own_executable(const char* argv0) {
    std::string path(4096, '\0');
    auto length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return argv0;
    path.resize(static_cast<std::size_t>(length));
    return path;
}

class Host final : public tovra::platform::WindowDelegate {
  public:
    Host(const tovra::HostContext& context, const tovra::bridge::CommandTable& commands)
        : context_(context), commands_(commands) {}

    tovra::assets::AssetResponse serve_asset(std::string_view path) override {
        return tovra::assets::respond_to_asset_request(
            context_.assets, path, context_.content_security_policy, [](std::string_view line) {
                g_debug("%.*s", static_cast<int>(line.size()), line.data());
            });
    }

    std::string presence_script() override { return context_.presence_script; }

    void handle_message(std::string_view text,
                        std::shared_ptr<tovra::bridge::ReplyTransport> transport) override {
        commands_.dispatch(text, std::move(transport));
    }

    tl::expected<std::filesystem::path, std::string> download_destination(
        std::string_view suggested_name) override {
        return tovra::commands::reserve_download_path(suggested_name);
    }

  private:
    const tovra::HostContext& context_;
    const tovra::bridge::CommandTable& commands_;
};

}  // namespace

int main(int argc, char** argv) {
    const RestartPlan restart{own_executable(argv[0]), std::vector<std::string>(argv, argv + argc)};
    // Before any toolkit call: WebKit and GLib name the profile and settings after it.
    g_set_prgname(std::string{tovra::build::identifier}.c_str());
    g_set_application_name(std::string{tovra::build::product_name}.c_str());

    auto options = tovra::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "tovra-company: %s\n", options.error().c_str());
        return 2;
    }

    // 1. The application context, on its own thread with an 8 MiB stack.
    auto context = tovra::build_on_large_stack(
        [&] { return tovra::build_host_context(*options, tovra::assets::embedded_assets()); });
    if (!context) {
        if (context.error().failure == tovra::ContextFailure::ThreadUnavailable) {
            fatal("unable to create thread with 8MiB stack", context.error().detail);
        }
        fatal("error while running the Tovra company desktop application", context.error().detail);
    }

    // 2. The update and process plugins; 3. the program's own command handler.
    tovra::bridge::CommandTable commands{(*context)->page_secret};
    const tovra::commands::HostServices services{
        .updater = std::make_shared<tovra::update::Updater>((*context)->update),
        .run_in_background =
            [](std::function<void()> work) { std::thread(std::move(work)).detach(); },
        .schedule_restart =
            [&restart] {
                // Let the reply reach the page before the process image is replaced.
                tovra::platform::post_to_main_thread([&restart] { restart.exec(); },
                                                     std::chrono::milliseconds{150});
            },
    };
    tovra::commands::register_update_commands(commands, services);
    tovra::commands::register_process_commands(commands, services);
    tovra::commands::register_own_commands(commands, (*context)->version);

    std::printf(
        "[host] %s %s started (pid %d, profile %s, local cloud %s)\n",
        (*context)->product_name.c_str(), (*context)->version.c_str(), ::getpid(),
        std::string{tovra::build::profile}.c_str(),
        (*context)->options.local_cloud.empty() ? "none" : (*context)->options.local_cloud.c_str());
    std::fflush(stdout);

    // 4. The event loop with the "main" window; 5. a loop that cannot run is fatal.
    Host host{**context, commands};
    if (auto ran = tovra::platform::run_main_window((*context)->window, host); !ran) {
        fatal("error while running the Tovra company desktop application", ran.error());
    }
    return 0;
}
