/*
 * Joins the list, saving, removal and notification endpoint tables, in that order, into one
 * vector. Each endpoint is moved rather than copied.
 */
#include "api/reservations/endpoints.hpp"

namespace lc::api::reservations {

std::vector<Endpoint> endpoints() {
    std::vector<Endpoint> all;
    for (auto table :
         {list_endpoints, saving_endpoints, removal_endpoints, notification_endpoints}) {
        auto more = table();
        all.insert(all.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    return all;
}

}  // namespace lc::api::reservations
