#pragma once
// Stand-ins for outside web services, served at the paths the real services use.

#include "services.hpp"

namespace lc::standins {

// Adds the Maps stand-in's routes. Server thread, once, before serving.
void register_routes(Services& services);

}  // namespace lc::standins
