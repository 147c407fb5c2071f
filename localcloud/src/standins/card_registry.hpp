#pragma once
// The one registry of payment methods created through the card-entry stand-in, shared by its
// routes and the company API's payment endpoints through Services (whichever asks first
// creates it). Threading: io_context thread only.

#include <memory>

#include "services.hpp"
#include "standins/card_network.hpp"

namespace lc::standins::cards {

inline PaymentMethodRegistry& card_registry(Services& services) {
    if (auto* registry = services.find<PaymentMethodRegistry>()) return *registry;
    auto registry = std::make_shared<PaymentMethodRegistry>();
    services.provide(registry);
    return *registry;
}

}  // namespace lc::standins::cards
