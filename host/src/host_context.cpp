/*
 * Turns the command line and the build settings into the HostContext the process runs with.
 * parse_command_line starts from build defaults, applies the flags, checks each address, and moves
 * the default update feed along with a changed local cloud. normalise_origin vets a local cloud
 * address because it is written into the content security policy and the frame origins.
 * build_host_context fills in the window, the policy, a per-run page secret with its presence
 * script, and the update settings. build_on_large_stack runs a build on a thread with an 8 MiB
 * stack and waits for it.
 */
#include "host_context.hpp"

#include <fmt/format.h>
#include <glib.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "bridge/host_script.hpp"
#include "bridge/page_secret.hpp"
#include "build_settings.hpp"
#include "security_policy.hpp"
#include "update/http_fetch.hpp"

namespace tovra {
namespace {

// 8 MiB, the stack size requested for the build thread.
constexpr std::size_t context_stack_size = 8u * 1024u * 1024u;

// ':', '/', '@' and brackets are absent, so a host cannot carry a path, user info or a second
// port.
bool valid_host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// Splits on single spaces and skips empty words: "a  b " gives {"a", "b"}.
std::vector<std::string> split_sources(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

}  // namespace

tl::expected<std::string, std::string> normalise_origin(std::string_view url) {
    // The refusal quotes the whole input as given.
    const auto refuse = [&] {
        return tl::make_unexpected(
            fmt::format("\"{}\" is not a local cloud address like http://127.0.0.1:5001.", url));
    };
    std::string_view rest = url;
    std::string scheme;
    if (rest.starts_with("http://")) {
        scheme = "http";
    } else if (rest.starts_with("https://")) {
        scheme = "https";
    } else {
        return refuse();
    }
    // Strips the scheme plus the three characters of "://".
    rest.remove_prefix(scheme.size() + 3);
    if (rest.ends_with("/")) rest.remove_suffix(1);
    std::string_view host = rest, port;
    // The IPv6 loopback is the only bracketed host: "[::1]:5001" gives host "[::1]" and port
    // "5001", "[::1]x" is refused, and "[::2]" fails the character check with host "[".
    if (rest.starts_with("[::1]")) {
        host = rest.substr(0, 5);
        rest.remove_prefix(5);
        if (!rest.empty() && rest.front() != ':') return refuse();
        port = rest.empty() ? std::string_view{} : rest.substr(1);
    } else if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (port.empty()) return refuse();
    }
    if (host.empty() ||
        (host != "[::1]" && !std::all_of(host.begin(), host.end(), valid_host_character))) {
        return refuse();
    }
    // The port must be at most five decimal digits; "80a" is refused.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) {
        return refuse();
    }
    return port.empty() ? fmt::format("{}://{}", scheme, host)
                        : fmt::format("{}://{}:{}", scheme, host, port);
}

tl::expected<HostOptions, std::string> parse_command_line(const std::vector<std::string>& args) {
    HostOptions options;
    // local_cloud gets a default only in the local profile; in the cloud profile it stays empty.
    if constexpr (build::local_profile) {
        options.local_cloud = std::string{build::default_local_cloud_url};
    }
    options.update_endpoint = std::string{build::update_endpoint};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Accepts both "--name=value" and "--name value". The second form advances i past the
        // value so it is not read as an option, and a name at the very end is an error.
        auto value_of = [&](std::string_view name) -> tl::expected<std::string, std::string> {
            if (arg.starts_with(std::string{name} + "=")) return arg.substr(name.size() + 1);
            if (i + 1 >= args.size())
                return tl::make_unexpected(fmt::format("{} needs a value.", name));
            return args[++i];
        };
        // Arguments matching none of these branches are skipped here.
        if (arg == "--automation") {
            options.automation = platform::Automation::On;
        } else if (arg == "--local-cloud" || arg.starts_with("--local-cloud=")) {
            auto value = value_of("--local-cloud");
            if (!value) return tl::make_unexpected(value.error());
            // The value is read before the profile check, so in the cloud profile a trailing
            // "--local-cloud" reports "needs a value" first.
            if (!build::local_profile) {
                return tl::make_unexpected(
                    std::string{"--local-cloud is only available in the local profile."});
            }
            auto origin = normalise_origin(*value);
            if (!origin) return tl::make_unexpected(origin.error());
            options.local_cloud = *origin;
        } else if (arg == "--update-endpoint" || arg.starts_with("--update-endpoint=")) {
            auto value = value_of("--update-endpoint");
            if (!value) return tl::make_unexpected(value.error());
            if (!build::local_profile) {
                return tl::make_unexpected(
                    std::string{"--update-endpoint is only available in the local profile."});
            }
            // The update address is checked by update::check_update_address, and its error text is
            // returned unchanged.
            if (auto allowed = update::check_update_address(*value); !allowed) {
                return tl::make_unexpected(allowed.error());
            }
            options.update_endpoint = *value;
        }
    }
    // The local cloud's update feed moves with the local cloud unless a feed was named.
    const std::string_view default_cloud = build::default_local_cloud_url;
    if (build::local_profile && options.update_endpoint == build::update_endpoint &&
        options.update_endpoint.starts_with(default_cloud)) {
        options.update_endpoint.replace(0, default_cloud.size(), options.local_cloud);
    }
    return options;
}

tl::expected<std::unique_ptr<HostContext>, std::string> build_host_context(
    const HostOptions& options, std::span<const assets::AssetEntry> assets) {
    // An empty asset table is refused before anything else is built.
    if (assets.empty()) {
        return tl::make_unexpected(std::string{"The embedded front end is empty."});
    }
    auto context = std::make_unique<HostContext>();
    context->product_name = std::string{build::product_name};
    context->version = std::string{build::version};
    context->identifier = std::string{build::identifier};
    context->options = options;

    auto& window = context->window;
    window.label = "main";
    window.title = context->product_name;
    window.width = 1440;
    window.height = 900;
    window.min_width = 980;
    window.min_height = 680;
    window.background_colour = "#20282f";
    window.start_path = "/index.html";
    // Data and cache folders are named by identifier under the XDG user data and cache
    // directories; update downloads go to cache/updates.
    window.data_directory = std::filesystem::path{g_get_user_data_dir()} / context->identifier;
    window.cache_directory = std::filesystem::path{g_get_user_cache_dir()} / context->identifier;
    window.automation = options.automation;
    window.automation_name = "tovra-company";

    // sources is computed once and feeds both the policy text and the frame origins, so the two
    // cannot disagree.
    const auto sources = policy_sources_from_build(options.local_cloud);
    context->content_security_policy = content_security_policy(sources);
    // Each of the three source strings may hold several space-separated origins, and all of them
    // are added; an empty local_cloud adds none.
    for (auto* kind :
         {&sources.stripe_script_host, &sources.stripe_hooks_host, &sources.local_cloud}) {
        for (auto& origin : split_sources(*kind)) window.frame_origins.push_back(origin);
    }
    // A new secret is made for each build. The presence script embeds it, and the context keeps it
    // so incoming messages can be compared against it.
    context->page_secret = bridge::make_page_secret();
    context->presence_script =
        bridge::host_presence_script(context->version, sources.local_cloud, context->page_secret);

    context->update = update::UpdateSettings{
        .endpoint = options.update_endpoint,
        .public_key = std::string{build::update_public_key},
        .platform_key = std::string{build::update_platform_key},
        .current_version = context->version,
        .download_folder = window.cache_directory / "updates",
    };
    // The span does not own the asset entries, so they must outlive the context.
    context->assets = assets;
    return context;
}

tl::expected<std::unique_ptr<HostContext>, ContextError> build_on_large_stack(
    const std::function<tl::expected<std::unique_ptr<HostContext>, std::string>()>& build) {
    // job lives on this thread's stack. The new thread writes result through the pointer, and the
    // join makes that write visible before result is read. result starts as "not run".
    struct Job {
        const std::function<tl::expected<std::unique_ptr<HostContext>, std::string>()>* build;
        tl::expected<std::unique_ptr<HostContext>, std::string> result =
            tl::make_unexpected(std::string{"not run"});
    } job{&build};

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return tl::make_unexpected(ContextError{ContextFailure::ThreadUnavailable, "attributes"});
    }
    pthread_t thread;
    // error holds pthread return codes, which are errno values, so strerror can describe them
    // below.
    int error = pthread_attr_setstacksize(&attributes, context_stack_size);
    if (error == 0) {
        error = pthread_create(
            &thread, &attributes,
            [](void* data) -> void* {
                auto* j = static_cast<Job*>(data);
                j->result = (*j->build)();
                return nullptr;
            },
            &job);
    }
    // The attributes are destroyed whether or not a thread was started; a thread already created
    // is not affected.
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return tl::make_unexpected(
            ContextError{ContextFailure::ThreadUnavailable, std::strerror(error)});
    }
    // Joining before job.result is read also ensures job outlives the thread that writes to it.
    pthread_join(thread, nullptr);
    // An error from build itself becomes BuildFailed; thread setup errors were already returned as
    // ThreadUnavailable.
    if (!job.result) {
        return tl::make_unexpected(ContextError{ContextFailure::BuildFailed, job.result.error()});
    }
    return std::move(*job.result);
}

}  // namespace tovra
