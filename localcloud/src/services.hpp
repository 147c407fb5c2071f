#pragma once
// What every module's register_routes(Services&) receives. Owned by the `serve` command and
// alive for the whole run; all members are used from the io_context thread only.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include <tl/expected.hpp>

#include "auth/tokens.hpp"
#include "http/http.hpp"
#include "http/log.hpp"
#include "store/sqlite.hpp"

namespace lc::firestore {
class Engine;
}

namespace lc {

struct Services {
    Services(http::Router& router, store::Database& database, const auth::TokenVerifier& tokens,
             const auth::SigningKey& signing_key, std::string project_id,
             std::filesystem::path data_dir, Logger& log)
        : router(router), database(database), tokens(tokens), signing_key(signing_key),
          project_id(std::move(project_id)), data_dir(std::move(data_dir)), log(log) {}

    http::Router& router;
    store::Database& database;        // <data>/cloud.db, shared by every module
    const auth::TokenVerifier& tokens;  // verifies every ID token the server receives
    const auth::SigningKey& signing_key;
    std::string project_id;           // "tovra-local" unless --project says otherwise
    std::filesystem::path data_dir;   // absolute
    Logger& log;
    // How long the company API's change notices are kept (serve --notice-retention-hours).
    std::chrono::seconds notice_retention = std::chrono::hours(24);
    // `serve --test-hooks`: routes that simulate other platform clients exist only when set.
    bool test_hooks = false;

    // Choices the operator makes when starting the server.
    struct Settings {
        // Whether anyone may create an account through the Auth sign-up call. Off in the
        // local profile: accounts come from `accounts create` and the seed.
        bool allow_sign_up = false;
    } settings;

    // The document engine. The Firestore module opens it before any other module that needs it
    // registers, and `serve` stops when it cannot, so modules and request handlers use it
    // without checking that it exists.
    firestore::Engine& engine() const { return *engine_; }
    void set_engine(std::shared_ptr<firestore::Engine> engine) { engine_ = std::move(engine); }

    // Lets one module hand an object to modules registered after it (e.g. the account
    // directory to `serve`). One object per type.
    template <typename T>
    void provide(std::shared_ptr<T> object) {
        provided_[std::type_index(typeid(T))] = std::move(object);
    }
    // The object a module provided, or nullptr.
    template <typename T>
    T* find() const {
        auto it = provided_.find(std::type_index(typeid(T)));
        return it == provided_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    std::shared_ptr<firestore::Engine> engine_;
    std::map<std::type_index, std::shared_ptr<void>> provided_;
};

// Adds every module's routes, in an order where providers come before their users. A module
// that cannot start stops the whole start: the error names the module and why.
tl::expected<void, std::string> register_all_routes(Services& services);

}  // namespace lc
