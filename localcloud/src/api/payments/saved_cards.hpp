#pragma once
// A client's saved cards, kept by the local cloud at
// users/{uid}/clients/{clientId}/payment-methods/{paymentMethodId}: brand, last four digits,
// expiry, whether it is the default, and the charge outcome of the test card behind it. No card
// number is ever stored.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firestore/documents.hpp"
#include "standins/card_network.hpp"

namespace lc::api::payments {

std::string saved_cards_path(std::string_view uid, std::string_view client_id);

// The client's cards as the workspace lists them, the default first, then the newest.
std::vector<nlohmann::json> saved_cards(const firestore::Engine& engine, std::string_view uid,
                                        std::string_view client_id);

// The writes that save `method` as the client's default card (the others stop being default).
std::vector<firestore::Write> save_default_card(const firestore::Engine& engine,
                                                std::string_view uid, std::string_view client_id,
                                                const standins::cards::PaymentMethod& method,
                                                std::string_view merchant_id,
                                                std::int64_t now_seconds);

}  // namespace lc::api::payments
