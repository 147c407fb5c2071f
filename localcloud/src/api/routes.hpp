#pragma once

namespace lc {
struct Services;
}

namespace lc::api {

// Adds this module's endpoints to services.router and creates its tables.
void register_routes(Services& services);

}  // namespace lc::api
