#pragma once
// The signed-in account as the company API sees it.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::core {

// GET whoami -> {uid, email, role, activeRole, code}
std::vector<Endpoint> endpoints();

}  // namespace lc::api::core
