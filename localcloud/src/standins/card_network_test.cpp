/*
 * Exercises the card-network logic through its public functions: card-number detection in plain
 * text and in JSON members, card checks through payment_method_for with the current date pinned to
 * December 2026 so expiry results never drift, and the registry's eviction once it holds more
 * methods than its capacity.
 */
#include "standins/card_network.hpp"

#include <gtest/gtest.h>

namespace lc::standins::cards {
namespace {

TEST(CardNetwork, FindsCardNumbersInTextOnly) {
    const std::vector<std::pair<std::string, bool>> texts = {
        {"4242424242424242", true},      {"pay with 4242 4242 4242 4242 today", true},
        {"3782-822463-10005", true},                                   // Amex as printed
        {"6200000000000005", true},      {"4242424242424241", false},  // fails the Luhn check
        {"1234567890123452", false},      // Luhn-valid, but no card starts with 1
        {"424242424242", false},          // too short
        {"42424242424242424242", false},  // too long
        {"4242  4242 4242 4242", false},  // two spaces split it into short runs
        {"TR-4242424242424242x", true},  {"", false},
    };
    // Streaming the text into the failure message makes a failing row name itself among the
    // table's cases.
    for (const auto& [text, holds] : texts) EXPECT_EQ(holds_card_number(text), holds) << text;

    // The card text is the second element of the array under a.b, so the dotted path ends in [1];
    // the next check passes the same Luhn-valid digits as a JSON integer, which must be skipped.
    EXPECT_EQ(card_number_member({{"a", {{"b", {"x", "4000 0025 0000 3155"}}}}}), "a.b[1]");
    EXPECT_EQ(card_number_member({{"time", 4242424242424242}}), std::nullopt);
}

TEST(CardNetwork, ChecksCardsLikeTheCardElement) {
    struct Case {
        CardDetails card;
        std::string code;  // "" when a payment method is created
    };
    const std::vector<Case> cases = {
        {{"4242424242424242", 12, 2030, "123"}, ""},
        {{"4000000000000002", 1, 2027, "999"}, ""},  // declines only when charged
        {{"378282246310005", 5, 2030, "1234"}, ""},
        {{"424242424242", 12, 2030, "123"}, "incomplete_number"},
        {{"4242424242424241", 12, 2030, "123"}, "incorrect_number"},
        {{"4242424242424242", 13, 2030, "123"}, "invalid_expiry_month"},
        {{"4242424242424242", 11, 2026, "123"}, "invalid_expiry_year_past"},
        {{"4242424242424242", 12, 2030, "12"}, "incomplete_cvc"},
        {{"378282246310005", 5, 2030, "123"}, "incomplete_cvc"},
        {{"4111111111111111", 12, 2030, "123"}, "card_declined"},  // valid, but no test card
    };
    for (const auto& c : cases) {
        // Today is fixed at year 2026, month 12, so expiry 11/2026 is rejected as past while
        // 1/2027 is accepted.
        auto method = payment_method_for(c.card, 2026, 12);
        // A created method maps to the empty string, so one comparison covers both accepted and
        // rejected cards.
        EXPECT_EQ(method ? std::string() : method.error().code, c.code) << c.card.number;
    }
    // The decline test card still yields a method: only its last four digits and the Declined
    // outcome are kept for charge time.
    auto declined = payment_method_for({"4000000000000002", 1, 2027, "999"}, 2026, 12);
    ASSERT_TRUE(declined);
    EXPECT_EQ(declined->last4, "0002");
    EXPECT_EQ(declined->outcome, ChargeOutcome::Declined);
}

TEST(CardNetwork, RegistryForgetsTheOldestBeyondItsCapacity) {
    // With capacity 2, the third add forgets the first id, the oldest; default-constructed methods
    // suffice since the registry assigns ids.
    PaymentMethodRegistry registry(2);
    const std::string first = registry.add({}).id;
    const std::string second = registry.add({}).id;
    const std::string third = registry.add({}).id;
    EXPECT_TRUE(first.starts_with("pm_"));
    EXPECT_EQ(registry.find(first), nullptr);
    EXPECT_NE(registry.find(second), nullptr);
    EXPECT_NE(registry.find(third), nullptr);
}

}  // namespace
}  // namespace lc::standins::cards
