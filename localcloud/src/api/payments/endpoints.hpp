#pragma once
// The company API's payment endpoints: a client's saved cards, collecting, refunding and
// deleting a reservation's payments, and the saved test cards of the client panel. Card
// charges are simulated by the local card network (standins/card_network.hpp). Every write
// lands under users/{signed-in uid}/ and is committed, with its change notice, before the answer.

#include <vector>

#include "api/framework.hpp"

namespace lc::api::payments {

// POST users/admin/client/payment-methods
// POST submit-payment, refund-payment, delete-payment
// POST widget/{companyUid}/{companyProfileId}/sync-payment-methods
// POST widget/{companyUid}/{companyProfileId}/save-test-payment-method
std::vector<Endpoint> endpoints();

}  // namespace lc::api::payments
