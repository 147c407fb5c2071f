#pragma once
// The reservation form's lookups: the automatic fare of a trip (vehicle-rates), the flight of
// an airport trip (flights-schedules) and whether a new client's e-mail is already known
// (users/check-existance).

#include <vector>

#include "api/framework.hpp"

namespace lc::api::lookups {

std::vector<Endpoint> endpoints();

}  // namespace lc::api::lookups
