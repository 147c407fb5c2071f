#include "api/resources/resources.hpp"

#include "api/profiles/endpoints.hpp"

namespace lc::api::resources {

std::vector<Endpoint> endpoints() {
    std::vector<Endpoint> all;
    for (auto table : {team_endpoints, client_endpoints, company_profile_endpoints,
                       merchant_account_endpoints}) {
        auto more = table();
        all.insert(all.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    // Called after a company profile or a vehicle is saved or deleted (profiles/endpoints.hpp).
    all.push_back({"PATCH", "users/{uid}/flush-update", profiles::flush_partner_copies,
                   Tenant::path_only("uid")});
    return all;
}

}  // namespace lc::api::resources
