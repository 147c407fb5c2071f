/*
 * Stands in for a card network. It validates typed card details, accepts only numbers from a fixed
 * table of test cards, and gives each payment method the charge outcome its table entry carries.
 * typed_digits and luhn_valid are shared by payment_method_for and by holds_card_number, which
 * scans free text; card_number_member walks JSON to report where such text sits.
 * PaymentMethodRegistry keeps at most its capacity of methods, dropping the oldest first, and
 * new_object_id gives each one its id.
 */
#include "standins/card_network.hpp"

#include <fmt/format.h>

#include <array>
#include <random>

namespace lc::standins::cards {

namespace {

// Stripe's published test numbers; every one creates a payment method, and the outcome shows
// only when the card is charged.
constexpr std::array<TestCard, 16> test_cards = {{
    {"4242424242424242", "visa", ChargeOutcome::Succeeds},
    {"4000056655665556", "visa", ChargeOutcome::Succeeds},
    {"5555555555554444", "mastercard", ChargeOutcome::Succeeds},
    {"2223003122003222", "mastercard", ChargeOutcome::Succeeds},
    {"5200828282828210", "mastercard", ChargeOutcome::Succeeds},
    {"378282246310005", "amex", ChargeOutcome::Succeeds},
    {"371449635398431", "amex", ChargeOutcome::Succeeds},
    {"6011111111111117", "discover", ChargeOutcome::Succeeds},
    {"3056930009020004", "diners", ChargeOutcome::Succeeds},
    {"3566002020360505", "jcb", ChargeOutcome::Succeeds},
    {"6200000000000005", "unionpay", ChargeOutcome::Succeeds},
    {"4000000000000002", "visa", ChargeOutcome::Declined},
    {"4000000000000341", "visa", ChargeOutcome::Declined},
    {"4000000000009995", "visa", ChargeOutcome::InsufficientFunds},
    {"4000002500003155", "visa", ChargeOutcome::AuthenticationRequired},
    {"4000002760003184", "visa", ChargeOutcome::AuthenticationRequired},
}};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of `text` when it is a card number as people type it, else "".
std::string typed_digits(std::string_view text) {
    // A space or hyphen is allowed only singly between two digits: "4242 4242" gives "42424242". A
    // leading, trailing or doubled separator, or any other character, gives "".
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            digits += c;
        } else if ((c == ' ' || c == '-') && !digits.empty() && i + 1 < text.size() &&
                   is_digit(text[i + 1])) {
            continue;
        } else {
            return {};
        }
    }
    return digits;
}

bool starts_like_card(std::string_view digits) {
    // A first digit from 2 to 6, the range brand_of recognizes.
    return !digits.empty() && digits.front() >= '2' && digits.front() <= '6';
}

std::string brand_of(std::string_view digits) {
    // The checks run in this order, so overlapping prefixes are settled by position. For example,
    // "6011" and "65" are discover before "62" is tried, and any other 6 prefix is "unknown". In
    // this file the brand only chooses the CVC length.
    if (digits.starts_with("4")) return "visa";
    if (digits.starts_with("34") || digits.starts_with("37")) return "amex";
    if (digits.starts_with("5") || digits.starts_with("2")) return "mastercard";
    if (digits.starts_with("6011") || digits.starts_with("65")) return "discover";
    if (digits.starts_with("35")) return "jcb";
    if (digits.starts_with("36") || digits.starts_with("30")) return "diners";
    if (digits.starts_with("62")) return "unionpay";
    return "unknown";
}

void find_member(const nlohmann::json& value, const std::string& path,
                 std::optional<std::string>& found) {
    // Stops as soon as any match is found, so the path is the first hit in traversal order. Paths
    // read like "a.b[2]", and a root array gives "[0]".
    if (found) return;
    if (value.is_string()) {
        if (holds_card_number(value.get_ref<const std::string&>())) found = path;
    } else if (value.is_object()) {
        for (const auto& [name, member] : value.items()) {
            find_member(member, path.empty() ? name : path + "." + name, found);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            find_member(value[i], fmt::format("{}[{}]", path, i), found);
        }
    }
}

}  // namespace

// Exact match on the digit string, so callers pass digits with the separators removed.
const TestCard* find_test_card(std::string_view digits) {
    for (const auto& card : test_cards) {
        if (card.number == digits) return &card;
    }
    return nullptr;
}

const TestCard* test_card_for_scenario(std::string_view scenario) {
    if (scenario == "visa") return find_test_card("4242424242424242");
    if (scenario == "charge_customer_fail") return find_test_card("4000000000000341");
    if (scenario == "authentication_required") return find_test_card("4000002760003184");
    return nullptr;
}

std::optional<ChargeFailure> charge_failure(ChargeOutcome outcome) {
    switch (outcome) {
        case ChargeOutcome::Succeeds:
            return std::nullopt;
        case ChargeOutcome::Declined:
            return ChargeFailure{"card_declined", "generic_decline", "Your card was declined."};
        case ChargeOutcome::InsufficientFunds:
            return ChargeFailure{"card_declined", "insufficient_funds",
                                 "Your card has insufficient funds."};
        case ChargeOutcome::AuthenticationRequired:
            return ChargeFailure{"authentication_required", "authentication_required",
                                 "This payment requires authentication by the card holder, which "
                                 "cannot happen here. Use another card or ask the client to pay "
                                 "through a payment link."};
    }
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

std::string_view outcome_name(ChargeOutcome outcome) {
    switch (outcome) {
        case ChargeOutcome::Succeeds:
            return "succeeds";
        case ChargeOutcome::Declined:
            return "declined";
        case ChargeOutcome::InsufficientFunds:
            return "insufficient_funds";
        case ChargeOutcome::AuthenticationRequired:
            return "authentication_required";
    }
    return "succeeds";
}

std::optional<ChargeOutcome> outcome_from_name(std::string_view name) {
    // Inverts outcome_name by trying each outcome in turn; an unknown name gives nullopt.
    for (auto outcome : {ChargeOutcome::Succeeds, ChargeOutcome::Declined,
                         ChargeOutcome::InsufficientFunds, ChargeOutcome::AuthenticationRequired}) {
        if (outcome_name(outcome) == name) return outcome;
    }
    return std::nullopt;
}

bool luhn_valid(std::string_view digits) {
    if (digits.empty()) return false;
    int sum = 0;
    bool twice = false;
    // Walks from the rightmost digit, doubling every second one and subtracting 9 from any doubled
    // digit above 9. Example "79927398713": the undoubled 3,7,9,7,9,7 sum to 42; the doubled
    // 1,8,3,2,9 give 2,7,6,4,9, summing to 28; the total of 70 is valid.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (!is_digit(*it)) return false;
        int digit = *it - '0';
        if (twice) {
            digit *= 2;
            if (digit > 9) digit -= 9;
        }
        sum += digit;
        twice = !twice;
    }
    return sum % 10 == 0;
}

bool holds_card_number(std::string_view text) {
    // Runs of digits with single separators, cut at anything else.
    std::size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && !is_digit(text[start])) ++start;
        std::size_t end = start;
        while (end < text.size()) {
            if (is_digit(text[end])) {
                ++end;
            } else if ((text[end] == ' ' || text[end] == '-') && end + 1 < text.size() &&
                       is_digit(text[end + 1])) {
                ++end;
            } else {
                break;
            }
        }
        const std::string digits = typed_digits(text.substr(start, end - start));
        // The 13 to 19 digits are counted after separators are removed. A run longer than 19
        // digits is rejected whole rather than tested in parts.
        if (digits.size() >= 13 && digits.size() <= 19 && starts_like_card(digits) &&
            luhn_valid(digits))
            return true;
        start = end;
    }
    return false;
}

std::optional<std::string> card_number_member(const nlohmann::json& value) {
    std::optional<std::string> found;
    find_member(value, "", found);
    return found;
}

tl::expected<PaymentMethod, CardError> payment_method_for(const CardDetails& card, int current_year,
                                                          int current_month) {
    // The checks run in a fixed order (number, month, expiry, CVC, then the test table), and the
    // first failure is the error returned.
    const std::string digits = typed_digits(card.number);
    if (digits.empty())
        return tl::unexpected(CardError{"incomplete_number", "Your card number is incomplete."});
    if (digits.size() < 13) {
        return tl::unexpected(CardError{"incomplete_number", "Your card number is incomplete."});
    }
    if (digits.size() > 19 || !luhn_valid(digits)) {
        return tl::unexpected(CardError{"incorrect_number", "Your card number is invalid."});
    }
    if (card.exp_month < 1 || card.exp_month > 12) {
        return tl::unexpected(
            CardError{"invalid_expiry_month", "Your card's expiration month is invalid."});
    }
    // A card expiring in the current month and year still passes; only earlier months count as
    // past.
    if (card.exp_year < current_year ||
        (card.exp_year == current_year && card.exp_month < current_month)) {
        return tl::unexpected(
            CardError{"invalid_expiry_year_past", "Your card's expiration date is in the past."});
    }
    if (card.exp_year > current_year + 50) {
        return tl::unexpected(
            CardError{"invalid_expiry_year", "Your card's expiration year is invalid."});
    }
    const std::string brand = brand_of(digits);
    // Amex needs a four-digit CVC and every other brand three; an empty or non-numeric CVC fails.
    const std::size_t cvc_length = brand == "amex" ? 4 : 3;
    const bool cvc_digits = std::all_of(card.cvc.begin(), card.cvc.end(), is_digit);
    if (card.cvc.size() != cvc_length || !cvc_digits) {
        return tl::unexpected(
            CardError{"incomplete_cvc", "Your card's security code is incomplete."});
    }
    // A valid, unexpired, well-formed number is still refused unless it appears in the test table.
    const TestCard* test = find_test_card(digits);
    if (test == nullptr) {
        return tl::unexpected(
            CardError{"card_declined",
                      "Your card was declined. The local cloud accepts only the public test card "
                      "numbers, such as 4242 4242 4242 4242."});
    }
    PaymentMethod method;
    // The brand comes from the table entry, not from brand_of; the id is left for the registry to
    // assign.
    method.brand = std::string(test->brand);
    method.last4 = digits.substr(digits.size() - 4);
    method.exp_month = card.exp_month;
    method.exp_year = card.exp_year;
    method.outcome = test->outcome;
    return method;
}

const PaymentMethod& PaymentMethodRegistry::add(PaymentMethod method) {
    method.id = new_object_id("pm_");
    // Evicts in insertion order until there is room. The empty check ends the loop when nothing is
    // left, so even a zero capacity stores the new method.
    while (methods_.size() >= capacity_ && !order_.empty()) {
        methods_.erase(order_.front());
        order_.pop_front();
    }
    order_.push_back(method.id);
    auto [it, inserted] = methods_.emplace(method.id, std::move(method));
    return it->second;
}

const PaymentMethod* PaymentMethodRegistry::find(std::string_view id) const {
    auto it = methods_.find(id);
    return it == methods_.end() ? nullptr : &it->second;
}

std::string new_object_id(std::string_view prefix) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string id(prefix);
    // The id is the prefix plus 24 characters from a 62-character alphabet, so "pm_" gives a
    // 27-character id. The generator is seeded once and shared by all calls.
    for (int i = 0; i < 24; ++i) id += alphabet[pick(generator)];
    return id;
}

}  // namespace lc::standins::cards
