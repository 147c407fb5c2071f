#include "api/routes.hpp"
#include "auth/routes.hpp"
#include "firestore/routes.hpp"
#include "http/static_files.hpp"
#include "services.hpp"
#include "standins/routes.hpp"
#include "storage/routes.hpp"

namespace lc {

// One line per module. Modules that provide shared objects (Firestore's engine) come first.
void register_all_routes(Services& services) {
    auth::register_routes(services);
    firestore::register_routes(services);
    storage::register_routes(services);
    api::register_routes(services);
    standins::register_routes(services);
}

}  // namespace lc
