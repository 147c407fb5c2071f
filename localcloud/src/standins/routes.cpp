#include "standins/routes.hpp"

#include "standins/maps_routes.hpp"

namespace lc::standins {

void register_routes(Services& services) {
    register_maps_routes(services.router);
}

}  // namespace lc::standins
