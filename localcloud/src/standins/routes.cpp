#include "standins/routes.hpp"

#include "standins/boundaries_routes.hpp"
#include "standins/card_routes.hpp"
#include "standins/map_style_routes.hpp"
#include "standins/maps_routes.hpp"
#include "standins/open_data_routes.hpp"
#include "standins/qr_routes.hpp"
#include "standins/update_feed.hpp"
#include "standins/widget_routes.hpp"

namespace lc::standins {

void register_routes(Services& services) {
    register_maps_routes(services.router);
    register_open_data_routes(services.router);
    register_map_style_routes(services.router);
    register_boundaries_routes(services.router);
    register_update_feed(services.router, TOVRA_VERSION);
    register_card_routes(services);
    register_qr_routes(services.router);
    register_widget_routes(services.router);
}

}  // namespace lc::standins
