#pragma once

namespace lc {
struct Services;
}

namespace lc::storage {

// Adds this module's endpoints to services.router and creates its tables.
void register_routes(Services& services);

}  // namespace lc::storage
