#pragma once
// The card network the local cloud pretends to be: the public test card numbers the card-entry
// stand-in accepts, what a charge on each of them does, and the payment methods the stand-in
// created from them. Card numbers live only here, in memory: a payment method keeps the brand,
// the last four digits and the outcome, never the number. Pure logic (no HTTP), so the company
// API's payment endpoints and the stand-in's routes share it.
// Threading: io_context thread only, like every handler.

#include <cstddef>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace lc::standins::cards {

// What charging a card does. Declines and authentication happen at charge time, as with the
// real network: every test card creates a payment method.
enum class ChargeOutcome { Succeeds, Declined, InsufficientFunds, AuthenticationRequired };

struct TestCard {
    std::string_view number;
    std::string_view brand;  // "visa", "mastercard", "amex", ...
    ChargeOutcome outcome;
};

// The public test numbers; nullptr for any other number.
const TestCard* find_test_card(std::string_view digits);
// The card a saved-test-card scenario stands for ("visa", "charge_customer_fail",
// "authentication_required"); nullptr for an unknown scenario.
const TestCard* test_card_for_scenario(std::string_view scenario);

// The charge's failure in words a person can act on, and its decline code; nullopt when the
// charge succeeds.
struct ChargeFailure {
    std::string code;  // "card_declined", "authentication_required"
    std::string decline_code;
    std::string message;
};
std::optional<ChargeFailure> charge_failure(ChargeOutcome outcome);
std::string_view outcome_name(ChargeOutcome outcome);
std::optional<ChargeOutcome> outcome_from_name(std::string_view name);

bool luhn_valid(std::string_view digits);
// Whether the text holds a card number: a run of 13 to 19 digits (single spaces or hyphens
// between them allowed) that starts like a card and passes the Luhn check.
bool holds_card_number(std::string_view text);
// The first text member, at any depth, that holds a card number, as its dotted path
// ("transaction.note", "items[2]"); nullopt when none. JSON numbers are never card numbers.
std::optional<std::string> card_number_member(const nlohmann::json& value);

// A card as the card element sends it for a new payment method.
struct CardDetails {
    std::string number;  // digits only
    int exp_month = 0;
    int exp_year = 0;  // four digits
    std::string cvc;
};

struct CardError {
    std::string code;  // Stripe-like: "incorrect_number", "invalid_expiry_year", ...
    std::string message;
};

struct PaymentMethod {
    std::string id;  // "pm_..."
    std::string brand;
    std::string last4;
    int exp_month = 0;
    int exp_year = 0;
    ChargeOutcome outcome = ChargeOutcome::Succeeds;
};

// Checks a card the way the real element and API do: the number (Luhn, then whether it is one
// of the public test numbers: the local cloud charges no real cards), the expiry against
// `current_year`/`current_month` and the CVC (4 digits for Amex, else 3).
tl::expected<PaymentMethod, CardError> payment_method_for(const CardDetails& card, int current_year,
                                                          int current_month);

// The payment methods created through the card-entry stand-in, by id, the oldest forgotten
// beyond `capacity` so that a long run stays small.
class PaymentMethodRegistry {
  public:
    explicit PaymentMethodRegistry(std::size_t capacity = 10000) : capacity_(capacity) {}
    // Stores the method under a fresh "pm_" id and answers it.
    const PaymentMethod& add(PaymentMethod method);
    const PaymentMethod* find(std::string_view id) const;

  private:
    std::size_t capacity_;
    std::map<std::string, PaymentMethod, std::less<>> methods_;
    std::deque<std::string> order_;
};

// A fresh id with the prefix ("pm_", "pi_", "re_") and 24 letters and digits.
std::string new_object_id(std::string_view prefix);

}  // namespace lc::standins::cards
