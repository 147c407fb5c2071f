#include "api/routes.hpp"
#include "auth/routes.hpp"
#include "firestore/routes.hpp"
#include "http/static_files.hpp"
#include "services.hpp"
#include "standins/routes.hpp"
#include "storage/routes.hpp"
#include "try.hpp"

namespace lc {

// One line per module. Modules that provide shared objects (Firestore's engine) come first.
tl::expected<void, std::string> register_all_routes(Services& services) {
    TRY(auth::register_routes(services));
    TRY(firestore::register_routes(services));
    TRY(storage::register_routes(services));
    TRY(api::register_routes(services));
    standins::register_routes(services);
    return {};
}

}  // namespace lc
