#pragma once
// The NYC TLC taxes and fees every trip dispatched under a TLC base or the commercial partner
// program carries, whatever the company's own tax records say: the Black Car Fund on the total,
// and the congestion, congestion-relief-zone and airport fees when the trip touches their
// areas. They are tax records in the tenant's own shape, marked `systemDefault`, with ids
// beginning "system:" (the rate table and the TLC trip records tell them apart by those), over
// geofences of their own whose ids also begin "system:".

#include <nlohmann/json.hpp>

namespace lc::pricing {

// A company profile whose TLC base claim is approved with dispatch eligible and enabled, or
// whose commercial partnership is approved, dispatch eligible and enabled, and funded.
bool eligible_for_system_taxes(const nlohmann::json& company_profile);

// The system tax records (an array), in the order they are charged.
const nlohmann::json& system_tax_records();

// The system geofences (an array of geofence records) the system taxes are restricted to.
const nlohmann::json& system_geofences();

}  // namespace lc::pricing
