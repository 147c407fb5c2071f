#include "standins/routes.hpp"

#include "standins/maps_routes.hpp"
#include "standins/update_feed.hpp"

namespace lc::standins {

void register_routes(Services& services) {
    register_maps_routes(services.router);
    register_update_feed(services.router, TOVRA_VERSION);
}

}  // namespace lc::standins
