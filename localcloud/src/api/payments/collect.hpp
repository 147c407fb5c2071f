#pragma once
// Collecting a payment: the ledger entry of a cash, check, invoice or card collection, the card
// charged through the company's merchant account and the local card network first. Shared by
// submit-payment and the collection that may come with a new reservation.

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "api/framework.hpp"
#include "firestore/documents.hpp"

namespace lc::api::payments {

// Card numbers reach the card network only, through the card field: 400 when any text member
// of the body, at any depth, holds one (the number is never echoed back).
tl::expected<void, ApiError> refuse_card_numbers(const Context& context);

// Who did it, as the history shows it: {displayName, email, role} of the body's `creator`, the
// signed-in e-mail when it names none.
nlohmann::json creator_of(const Context& context);

// The new entry for `transaction` ({amount, currency, paymentMethod, paymentMethodId, check,
// invoice}) on `reservation`, whose ledger is `transactions`. Refuses amounts of 0 or less and
// unknown methods (400); a card needs an active merchant account of the company (`merchantId`
// of the body, else `paymentData.merchantAccount`) and a payment method the card network or
// the client's saved cards know; a charge the card refuses answers 402 with its message.
tl::expected<nlohmann::json, ApiError> collected_entry(Context& context,
                                                       const firestore::Engine& engine,
                                                       const nlohmann::json& reservation,
                                                       const nlohmann::json& transaction,
                                                       const nlohmann::json& payment_data,
                                                       const nlohmann::json& transactions);

}  // namespace lc::api::payments
