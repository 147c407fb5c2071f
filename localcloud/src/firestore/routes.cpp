/*
 * Starts the Firestore service at startup. It opens the engine on the shared database, with an
 * optional document-cache size from the environment, and routes the engine's deferred work onto
 * the router's executor. It then publishes the engine and a channel service through Services and
 * registers the two streaming-channel routes plus a catch-all REST route. Callers must run it
 * before modules that take services.engine().
 */
#include "firestore/routes.hpp"

#include <cstdlib>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "firestore/channel.hpp"
#include "firestore/documents.hpp"
#include "firestore/rest.hpp"
#include "services.hpp"

namespace lc::firestore {

tl::expected<void, std::string> register_routes(Services& services) {
    StoreOptions options;
    // An unset or empty variable keeps the default cache size. Text that is not a number parses as
    // 0 under strtoull.
    if (const char* cached = std::getenv("TOVRA_DOCUMENT_CACHE"); cached != nullptr && *cached != '\0') {
        options.cached_documents = std::strtoull(cached, nullptr, 10);
    }
    auto opened = Engine::open(services.database, services.project_id, options);
    if (!opened) return tl::unexpected(fmt::format("Firestore could not start: {}", opened.error().message));
    std::shared_ptr<Engine> engine = std::move(*opened);
    // Work the engine hands to release_after is posted to the router's executor rather than run in
    // place, so it runs on the same thread that serves requests.
    engine->release_after([executor = services.router.executor()](std::function<void()> task) {
        boost::asio::post(executor, std::move(task));
    });
    services.set_engine(engine);
    auto channels = std::make_shared<ChannelService>(engine, services.tokens, services.router.executor());
    services.provide(channels);
    // The REST route keeps only a reference to services.tokens, so Services must outlive the
    // router's routes.
    const auth::TokenVerifier& tokens = services.tokens;
    // Channel messages arrive URL-encoded, which can triple a 10 MiB request.
    services.router.add(
        "*", "/google.firestore.v1.Firestore/Listen/channel",
        [channels](std::shared_ptr<http::Exchange> exchange) {
            channels->handle(exchange, ChannelKind::Listen);
        },
        http::body_limit::form);
    services.router.add(
        "*", "/google.firestore.v1.Firestore/Write/channel",
        [channels](std::shared_ptr<http::Exchange> exchange) {
            channels->handle(exchange, ChannelKind::Write);
        },
        http::body_limit::form);
    // Capturing the shared engine keeps it alive for as long as this route exists.
    services.router.add("*", "/v1/projects/*", [engine, &tokens](std::shared_ptr<http::Exchange> exchange) {
        exchange->respond(handle_rest(*engine, tokens, exchange->request()));
    });
    return {};
}

}  // namespace lc::firestore
