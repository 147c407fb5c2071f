#pragma once
// The company API's reservation endpoints: the filtered list, create, update and its mail
// preview, cancellation, deletion, the reservation's e-mails and notifications, and the active
// merchant accounts. Every write also leaves a job-log entry and a live-change notice.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::reservations {

std::vector<Endpoint> endpoints();

}  // namespace lc::api::reservations
