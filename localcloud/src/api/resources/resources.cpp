#include "api/resources/resources.hpp"

namespace lc::api::resources {

namespace {

// The workspace calls this after saving or deleting a company profile or a vehicle so that
// copies propagated elsewhere can be refreshed. The local cloud keeps no such copies: every
// reader goes to the company's own documents, so acknowledging is all there is to do.
Reply flush_update(Context&) {
    return ok(nlohmann::json::object());
}

}  // namespace

std::vector<Endpoint> endpoints() {
    std::vector<Endpoint> all;
    for (auto table : {team_endpoints, client_endpoints, company_profile_endpoints,
                       merchant_account_endpoints}) {
        auto more = table();
        all.insert(all.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    all.push_back({"PATCH", "users/{uid}/flush-update", flush_update, Tenant::path_only("uid")});
    return all;
}

}  // namespace lc::api::resources
