#pragma once
// The company API's driver endpoints: GET drivers/live-locations (the company's linked drivers
// with their shared positions), and the test hook that moves a driver.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::drivers {

std::vector<Endpoint> endpoints();

// POST /__tovra/test/driver-positions {driverUid, lat, lng, sharing?, updatedAtMillis?,
// formattedAddress?}: the driver's application reports a position (now unless told).
void register_test_hooks(Services& services);

}  // namespace lc::api::drivers
