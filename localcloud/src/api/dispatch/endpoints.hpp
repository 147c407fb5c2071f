#pragma once
// The company API's dispatch endpoints: offers to drivers and communities, direct assignment,
// live offer terms, assigning an accepted offer, deleting offers, revoking, the TLC assignment
// preflight and the flash assignment with its live check (routes and bodies: README.md). Each
// commits the reservation and its offers in one batch with a live-api-changes notice of scope
// "offers" before answering; none writes a job log (those are the driver application's).

#include <vector>

#include "api/framework.hpp"

namespace lc {
struct Services;
}

namespace lc::api::dispatch {

std::vector<Endpoint> endpoints();

// Adds the test-only routes under /__tovra/test/ (README.md). Only `serve --test-hooks` calls
// it; server thread, before serving.
void register_test_hooks(Services& services);

}  // namespace lc::api::dispatch
