#pragma once
// The company API's flight lookups over the flight schedule fixture.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::flights {

// GET get-flight-info/?flightNumber=DL404&departuretime=<Unix seconds> -> {flight: live status}
std::vector<Endpoint> endpoints();

}  // namespace lc::api::flights
