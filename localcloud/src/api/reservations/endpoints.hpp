#pragma once
// The company API's reservation endpoints: the filtered list, create, update and its mail
// preview, cancellation, deletion, the reservation's e-mails and notifications, and the active
// merchant accounts. Every write also leaves a job-log entry and a live-change notice.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::reservations {

// Every endpoint of this subsystem (the table routes.cpp collects).
std::vector<Endpoint> endpoints();

// GET reservations/filter, GET active-merchant-accounts/{uid}
std::vector<Endpoint> list_endpoints();
// POST reservation/create, POST reservation/update/preview, PATCH reservation/update/{id}
std::vector<Endpoint> saving_endpoints();
// PATCH widget/.../reservations/{id}/cancel, DELETE reservations/{id}
std::vector<Endpoint> removal_endpoints();
// GET reservations/{id}/mails, GET/POST reservations/{id}/email-notifications[/preview|/send]
std::vector<Endpoint> notification_endpoints();

}  // namespace lc::api::reservations
