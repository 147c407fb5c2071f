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
// The error says why a part it needs (the reservations list index) could not start.
tl::expected<void, std::string> register_routes(Services& services);

}  // namespace lc::api
