/*
 * Registers the commands the page can invoke. CSV saving, the version query, release and restart
 * answer on the calling thread. The update check and the download hand their blocking work to
 * run_in_background, and the shared Call is then resolved, rejected or emitted to from that
 * thread. Each handler validates its arguments before doing any work, and every failure becomes a
 * rejection that carries the error text. The handle a check returns is the integer that download
 * and release take back.
 */
#include <fmt/format.h>
#include <glib.h>

#include "commands.hpp"
#include "commands/save_csv.hpp"

namespace tovra::commands {
namespace {

using bridge::Call;
using bridge::Json;

// Turns the optional "headers" argument into name/value pairs. Absent or null gives an empty list,
// and the first value that is not text fails the whole argument: {"X": 1} gives "The header X must
// be text.".
tl::expected<update::RequestHeaders, std::string> headers_argument(const Json& args) {
    update::RequestHeaders headers;
    auto given = args.find("headers");
    if (given == args.end() || given->is_null()) return headers;
    if (!given->is_object()) {
        return tl::make_unexpected(std::string{"The argument headers must be an object of texts."});
    }
    for (const auto& [name, value] : given->items()) {
        if (!value.is_string()) {
            return tl::make_unexpected(fmt::format("The header {} must be text.", name));
        }
        headers.emplace_back(name, value.get<std::string>());
    }
    return headers;
}

// These keys are the ones sent to the page; offer.notes goes out as "body".
Json offer_to_json(const update::OfferedUpdate& offered) {
    return Json{{"handle", offered.handle},
                {"version", offered.offer.version},
                {"currentVersion", offered.offer.current_version},
                {"date", offered.offer.date},
                {"body", offered.offer.notes}};
}

}  // namespace

void register_own_commands(bridge::CommandTable& table, std::string_view version) {
    table.add(std::string{save_csv_command}, [](std::shared_ptr<Call> call) {
        auto filename = bridge::text_argument(call->args(), "filename");
        // Each early `return call->reject(...)` rejects the call and leaves the handler, so later
        // arguments are not read.
        if (!filename) return call->reject(filename.error());
        auto contents = bridge::text_argument(call->args(), "contents");
        if (!contents) return call->reject(contents.error());
        auto saved = save_csv(*filename, *contents);
        if (!saved) return call->reject(saved.error());
        // The path may hold bytes that are not UTF-8; show them as replacement characters.
        g_autofree char* shown = g_utf8_make_valid(saved->c_str(), -1);
        g_info("[save_csv] wrote %s", shown);
        // The page receives the made-valid copy, so the returned text can differ from the bytes of
        // the path on disk.
        call->resolve(std::string{shown});
    });
    table.add(
        std::string{app_version_command},
        [version = std::string{version}](std::shared_ptr<Call> call) { call->resolve(version); });
}

void register_update_commands(bridge::CommandTable& table, const HostServices& services) {
    table.add(std::string{update_check_command}, [services](std::shared_ptr<Call> call) {
        auto headers = headers_argument(call->args());
        if (!headers) return call->reject(headers.error());
        // headers and updater are captured by value, and call as a shared_ptr, so the job needs
        // nothing from the registering frame and the Call lives until the job answers it.
        services.run_in_background([call, headers = *headers, updater = services.updater] {
            auto offered = updater->check(headers);
            if (!offered) {
                g_warning("[update] check failed: %s", offered.error().c_str());
                return call->reject(offered.error());
            }
            // A successful check without an offer (an empty optional) resolves null.
            if (!*offered) return call->resolve(nullptr);
            g_message("[update] %s is offered", (*offered)->offer.version.c_str());
            call->resolve(offer_to_json(**offered));
        });
    });
    table.add(std::string{update_download_and_install_command}, [services](
                                                                    std::shared_ptr<Call> call) {
        auto handle = bridge::integer_argument(call->args(), "handle");
        if (!handle) return call->reject(handle.error());
        auto headers = headers_argument(call->args());
        if (!headers) return call->reject(headers.error());
        services.run_in_background([call, handle = *handle, headers = *headers,
                                    updater = services.updater] {
            // The observer's lambdas hold call by reference, so the observer must not be kept past
            // the download_and_install call below, which runs inside this job.
            update::DownloadObserver observer{
                .started =
                    [&call](std::optional<std::uint64_t> length) {
                        // An unknown length is sent as contentLength null; a known one is sent as
                        // a number.
                        call->emit(
                            Json{{"event", "Started"},
                                 {"data", {{"contentLength", length ? Json(*length) : Json()}}}});
                    },
                .progress =
                    [&call](std::size_t chunk) {
                        call->emit(Json{{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
                    },
            };
            // Started and Progress events reach the channel while this call runs, before the final
            // resolve or reject.
            auto installed = updater->download_and_install(handle, headers, observer);
            if (!installed) {
                g_warning("[update] install failed: %s", installed.error().c_str());
                return call->reject(installed.error());
            }
            g_message("[update] installer finished");
            call->resolve(nullptr);
        });
    });
    table.add(std::string{update_release_command}, [services](std::shared_ptr<Call> call) {
        auto handle = bridge::integer_argument(call->args(), "handle");
        if (!handle) return call->reject(handle.error());
        // release runs on the calling thread and reports no outcome; once handle is valid, the
        // call always resolves null.
        services.updater->release(*handle);
        call->resolve(nullptr);
    });
}

void register_process_commands(bridge::CommandTable& table, const HostServices& services) {
    table.add(std::string{restart_command}, [services](std::shared_ptr<Call> call) {
        // The call is resolved before the restart is scheduled, so the reply is sent before the
        // process re-executes.
        call->resolve(nullptr);
        services.schedule_restart();
    });
}

}  // namespace tovra::commands
