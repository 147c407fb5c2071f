#pragma once
// What the test hooks can change in the dispatch endpoints (present only under
// `serve --test-hooks`; see README.md): armed failures of dispatch calls and the TLC registry's
// official-source switch. Endpoints find it through Services; absent, nothing fails and the
// official source is available. io_context thread only.

#include <map>
#include <string>

namespace lc::api::dispatch {

struct ArmedFailure {
    int status = 500;
    std::string message;
    int remaining = 1;  // calls left to fail
};

struct DispatchTestState {
    bool official_source_available = true;
    // By endpoint pattern, e.g. "reservations/offers/assign-driver".
    std::map<std::string, ArmedFailure, std::less<>> failures;
};

}  // namespace lc::api::dispatch
