#pragma once

#include <string>

#include <tl/expected.hpp>

namespace lc {
struct Services;
}

namespace lc::storage {

// Adds this module's endpoints to services.router and creates its tables; the error says why
// the object store could not be opened.
tl::expected<void, std::string> register_routes(Services& services);

}  // namespace lc::storage
