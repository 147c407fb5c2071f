#pragma once

namespace lc {
struct Services;
}

namespace lc::firestore {

// Opens the engine on services.database, provides it (services.find<Engine>()) to the modules
// registered after this one, and adds the REST and streaming-channel endpoints.
void register_routes(Services& services);

}  // namespace lc::firestore
