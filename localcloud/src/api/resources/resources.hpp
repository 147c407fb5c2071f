#pragma once
// The company API's endpoints for company resources: team lists, clients with passengers,
// company profiles with their covered areas, merchant accounts, and the flush of propagated
// profile data. Each writes under users/{signed-in uid}/ only.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::resources {

// Every endpoint of this subsystem (the table routes.cpp collects).
std::vector<Endpoint> endpoints();

// GET drivers, GET dispatchers -> {users: [linked user enriched with its account profile]}
std::vector<Endpoint> team_endpoints();
// POST clients, PATCH clients
std::vector<Endpoint> client_endpoints();
// POST company-profiles/create, POST company-profiles/update
std::vector<Endpoint> company_profile_endpoints();
// POST create-merchant, PUT update-merchant/{id}
std::vector<Endpoint> merchant_account_endpoints();

}  // namespace lc::api::resources
