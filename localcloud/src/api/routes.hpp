#pragma once

#include <vector>

#include "api/framework.hpp"

namespace lc {
struct Services;
}

namespace lc::api {

// Every subsystem's endpoints (the table lives in routes.cpp).
std::vector<Endpoint> all_endpoints();

// Serves the company API under /{project}/us-central1/api/.
void register_routes(Services& services);

}  // namespace lc::api
