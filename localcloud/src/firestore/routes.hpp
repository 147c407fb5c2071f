#pragma once

#include <string>

#include <tl/expected.hpp>

namespace lc {
struct Services;
}

namespace lc::firestore {

// Opens the engine on services.database, hands it (services.engine()) to the modules
// registered after this one, and adds the REST and streaming-channel endpoints. The error says
// why the engine could not be opened.
tl::expected<void, std::string> register_routes(Services& services);

}  // namespace lc::firestore
