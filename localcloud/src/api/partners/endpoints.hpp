#pragma once
// The company API's partner endpoints: the user search, enrollment requests (send, accept,
// reject, withdraw), unlinking, the shared-driver validation profiles and a linked partner's
// shared profile (routes and bodies: README.md). Every change is written on both accounts in
// one batch before answering.

#include <vector>

#include "api/framework.hpp"

namespace lc {
struct Services;
}

namespace lc::api::partners {

std::vector<Endpoint> endpoints();

// Adds the test-only routes under /__tovra/test/partners/ (README.md): another account sends
// the company a request or accepts one. Only `serve --test-hooks` calls it; server thread,
// before serving.
void register_test_hooks(Services& services);

}  // namespace lc::api::partners
