#pragma once
// HTTP face of the card-entry stand-in, at the real service's paths: the script, the frame
// that holds the card fields, and the call that turns a test card into a payment method.
// Register once, on the server thread, before serving.

#include "services.hpp"

namespace lc::standins {

// GET  /v3/                          the script (standin_script=404 answers 404)
// GET  /v3/elements/card-frame.html  the card fields' frame, and its card-frame.js
// POST /v1/payment_methods           {type: "card", card: {number, exp_month, exp_year, cvc},
//                                     billing_details} -> the payment method, or 402 {error}
void register_card_routes(Services& services);

}  // namespace lc::standins
