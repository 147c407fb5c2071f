#pragma once
// The company's automatic fare for one trip and one vehicle type, from the vehicle type's rate
// model and the company's own records (geofences, increases and decreases, promo codes, taxes
// and the company profile's sales tax and card fee). The answer is the fare breakdown that
// reservations store in `rateData` and the rate table renders, with every subtotal filled.
//
// The order of the calculation, each money step rounded to cents:
//   ride        flat rate between the pickup and drop-off geofences, else hourly (service type
//               "hourly"), else base + distance bands; the minimum fare as a floor of the ride
//   stops       price per stop, and waiting at stops by the hour      -> afterRideDetails
//   overrides   increases and decreases (percentages of afterRideDetails) -> afterOverrides
//   promo codes discounts (percentages of afterOverrides), never below 0  -> afterDiscount
//   base taxes  percentages of afterRideDetails                       -> afterAppliedOnBase*
//   add-ons and extras (taxable)                                      -> afterAddons*
//   fixed taxes company fees (taxable unless marked not), government fees (not taxable)
//   sales tax   on the taxable amount                                 -> afterSaleTax*
//   card fee    on everything so far                                  -> priceTotalNoTaxes
//   total taxes percentages of priceTotalNoTaxes (the Black Car Fund among them)
// A profile eligible for the NYC TLC system taxes also pays those (system_taxes.hpp).
// A vehicle type in quote mode gets a fare with `requestQuote` and price 0.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tl/expected.hpp>

namespace lc::pricing {

struct FenceIndex;

// The company records a calculation reads (tenant collections and the chosen profile).
struct CompanyRecords {
    nlohmann::json company_profile = nlohmann::json::object();
    nlohmann::json geofences = nlohmann::json::array();
    nlohmann::json overrides = nlohmann::json::array();
    nlohmann::json bonuses = nlohmann::json::array();
    nlohmann::json taxes = nlohmann::json::array();

    // `geofences` compiled for point tests, built by the first calculation and shared by the
    // company's other vehicle types; clear it after changing `geofences`.
    mutable std::shared_ptr<const FenceIndex> fence_index;
};

// Rounds half away from zero to cents, forgiving the binary representation (1.005 -> 1.01).
double to_cents(double amount);

// The fare of `reservation` (the record as the form builds it for saving) with `vehicle_type`
// (a vehicle-types record carrying `rates`). Fails with a message a dispatcher can act on when
// the trip cannot be priced (no distance for a distance fare, no hourly prices, ...).
tl::expected<nlohmann::json, std::string> price_trip(const nlohmann::json& reservation,
                                                     const nlohmann::json& vehicle_type,
                                                     const CompanyRecords& company);

}  // namespace lc::pricing
