#pragma once

#include <string>

#include <tl/expected.hpp>

namespace lc {
struct Services;
}

namespace lc::auth {

// Adds this module's endpoints to services.router and creates its tables; the error says why
// the accounts could not be opened.
tl::expected<void, std::string> register_routes(Services& services);

}  // namespace lc::auth
