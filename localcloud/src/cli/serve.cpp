/*
 * Runs the serve command: it parses the options, opens the data directory and its database,
 * refuses a database of an unknown format, and loads or creates the signing key. It then builds
 * the router, the shared Services and every module's routes before listening on the chosen port.
 * Each setup failure prints its error to stderr and returns exit_usage for bad options or
 * exit_failed otherwise, before anything listens. The token verifier is built before the modules
 * but gets its account check only after registration, because the Accounts service it consults is
 * looked up in services only then. The io_context then runs on this thread until SIGINT or SIGTERM
 * stops the server and the loop.
 */
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <fmt/format.h>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/data_dir.hpp"
#include "firestore/document_store.hpp"
#include "http/server.hpp"
#include "http/static_files.hpp"
#include "auth/accounts.hpp"
#include "services.hpp"

#ifndef TOVRA_VERSION
#define TOVRA_VERSION "0.0.0"
#endif

namespace lc::cli {

namespace {

// Resolves the app folder beside the running binary: a binary at /opt/x/bin/prog gives
// /opt/x/bin/../app, normalized to /opt/x/app. If the /proc link cannot be read, it falls back to
// the relative build/app, taken from the working directory.
std::filesystem::path default_static_dir() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "build/app";
    return (executable.parent_path() / ".." / "app").lexically_normal();
}

// Public to every local program, so it names no path of this machine.
void register_health(http::Router& router) {
    // The body is built once and copied into the handler, so every request gets the same JSON.
    nlohmann::json health = {{"service", "tovra-localcloud"}, {"version", TOVRA_VERSION}};
    router.add("GET", "/__tovra/health", [health](std::shared_ptr<http::Exchange> exchange) {
        exchange->respond(http::Response::json(200, health));
    });
}

}  // namespace

int serve_command(const Words& words) {
    // The first list names options read with value(), the second flags read with flag().
    auto arguments =
        Arguments::parse(words, {"port", "data", "static", "project", "dev-origins", "notice-retention-hours"},
                         {"allow-sign-up", "test-hooks"});
    if (!arguments) {
        std::fprintf(stderr, "serve: %s\n", arguments.error().c_str());
        return exit_usage;
    }
    // Port 0 is accepted; the port actually bound is what listen returns and what the log prints.
    int port = 5001;
    if (auto text = arguments->value("port")) {
        try {
            std::size_t used = 0;
            // stoi stops at the first character that is not a digit, so `used` catches trailing
            // text: "80x" parses as 80 with used 2 of 3 and is refused. A number too large throws
            // out_of_range and ends in the same message.
            port = std::stoi(*text, &used);
            if (used != text->size() || port < 0 || port > 65535) throw std::out_of_range("port");
        } catch (const std::exception&) {
            std::fprintf(stderr, "serve: --port needs a number from 0 to 65535, not \"%s\"\n",
                         text->c_str());
            return exit_usage;
        }
    }
    auto opened = open_data_dir(arguments->value("data"));
    if (!opened) return opened.error();
    const std::filesystem::path& data_dir = opened->path;
    auto database = store::Database::open(data_dir / "cloud.db");
    if (!database) {
        std::fprintf(stderr, "%s\n", database.error().c_str());
        return exit_failed;
    }
    // Before any module creates its tables: a newer version's directory stays untouched.
    if (auto format = firestore::DocumentStore::check_format(*database); !format) {
        std::fprintf(stderr, "%s\n", format.error().message.c_str());
        return exit_failed;
    }
    auto key = auth::SigningKey::load_or_create(data_dir / "keys");
    if (!key) {
        std::fprintf(stderr, "%s\n", key.error().c_str());
        return exit_failed;
    }
    std::chrono::hours notice_retention(24);
    if (auto text = arguments->value("notice-retention-hours")) {
        char* end = nullptr;
        const long hours = std::strtol(text->c_str(), &end, 10);
        // strtol leaves `end` at the start when there are no digits and on the first extra
        // character otherwise. 8784 is 24 × 366, the hours of a leap year.
        if (end == text->c_str() || *end != '\0' || hours < 1 || hours > 24 * 366) {
            std::fprintf(stderr, "serve: --notice-retention-hours needs a number of hours from 1 to 8784, not \"%s\"\n",
                         text->c_str());
            return exit_usage;
        }
        notice_retention = std::chrono::hours(hours);
    }
    const std::string project = arguments->value("project").value_or("tovra-local");
    auth::TokenVerifier verifier(key->public_key(), project);
    Logger log;
    boost::asio::io_context io(1);
    http::Router router(io.get_executor());
    if (auto listed = arguments->value("dev-origins")) {
        // Splits on commas and skips empty pieces. For "a,,b," it adds a, skips the empty piece at
        // 2, adds b, then reaches start 5, where find gives npos clamped to 5, and start 6 ends
        // the loop.
        for (std::size_t start = 0; start <= listed->size();) {
            const auto comma = std::min(listed->find(',', start), listed->size());
            if (comma > start)
                router.origins().add_development_origin(listed->substr(start, comma - start));
            start = comma + 1;
        }
    }
    Services services{router, *database, verifier, *key, project, data_dir, log};
    // Set before register_all_routes, which receives these Services.
    services.notice_retention = notice_retention;
    services.settings.allow_sign_up = arguments->flag("allow-sign-up");
    services.test_hooks = arguments->flag("test-hooks");
    register_health(router);
    if (auto registered = register_all_routes(services); !registered) {
        std::fprintf(stderr, "serve: %s\n", registered.error().c_str());
        return exit_failed;
    }
    // Tokens of accounts disabled (or deleted) since they were issued are refused everywhere.
    if (auto* accounts = services.find<auth::Accounts>()) {
        // services lives until this function returns, after io.run, so the captured pointer
        // outlives every check made while serving.
        verifier.set_account_check(
            [accounts](std::string_view uid) { return accounts->is_disabled_or_gone(uid); });
    }
    const std::filesystem::path static_dir =
        arguments->value("static").value_or(default_static_dir().string());
    http::register_static_files(router, static_dir);

    http::Server server(io, router, log);
    // The cast is exact because port was checked to lie in 0..65535.
    auto bound = server.listen(static_cast<std::uint16_t>(port));
    if (!bound) {
        std::fprintf(stderr, "%s\n", bound.error().c_str());
        return exit_failed;
    }
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    // The handler captures locals by reference, but it can only run inside io.run while they
    // exist. Stopping the server and then the loop makes run return, so a signal ends serve with
    // exit_ok.
    signals.async_wait([&](const boost::system::error_code&, int) {
        log.info("stopping");
        server.stop();
        io.stop();
    });
    if (services.test_hooks) log.info("test hooks are on: /__tovra/test/ answers (tests only)");
    log.info(fmt::format("tovra-localcloud {} serving http://127.0.0.1:{}/ (data {}, front end {}, "
                         "project {})",
                         TOVRA_VERSION, *bound, data_dir.string(), static_dir.string(), project));
    // Blocks until the signal handler stops the loop.
    io.run();
    return exit_ok;
}

}  // namespace lc::cli
