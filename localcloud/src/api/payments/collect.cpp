/*
 * Builds the ledger entry for collecting a payment on a reservation, and supplies the refusal of
 * card numbers in request bodies and the creator record that entries carry. collected_entry checks
 * the amount and method first and charges a card only for credit-card. The charge resolves an
 * active merchant account of the session company and then the card, first among cards entered in
 * this process and then among the client's saved cards; the card's test outcome decides whether it
 * fails with 402. Cash, check and invoice entries are recorded without a charge.
 */
#include "api/payments/collect.hpp"

#include <fmt/format.h>

#include "api/payments/ledger.hpp"
#include "api/payments/saved_cards.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "services.hpp"
#include "standins/card_registry.hpp"
#include "try.hpp"

namespace lc::api::payments {

using nlohmann::json;
using reservations::lower_ascii;
using reservations::text_member;
namespace cards = standins::cards;

// Card numbers reach the card network only, through the card field; a body that carries one in
// any text member is refused before anything else reads it (and it is never echoed back).
tl::expected<void, ApiError> refuse_card_numbers(const Context& context) {
    // The error names only the member that holds the number, never the number itself.
    if (auto member = cards::card_number_member(context.body)) {
        return tl::unexpected(bad_request(fmt::format(
            "\"{}\" holds a card number. Card numbers are never sent to the company API: enter "
            "the card in the card field, which sends only its payment method id",
            *member)));
    }
    return {};
}

// Who did it, as the history shows it: the session user's name, e-mail and role.
json creator_of(const Context& context) {
    // The e-mail defaults to the session user's; each non-empty text in the sent creator replaces
    // its default.
    const json sent = context.body.value("creator", json::object());
    json creator = {{"displayName", ""}, {"email", context.principal.email}, {"role", ""}};
    if (sent.is_object()) {
        for (const char* member : {"displayName", "email", "role"}) {
            if (auto text = text_member(sent, member); !text.empty()) creator[member] = text;
        }
    }
    return creator;
}

namespace {

ApiError conflict(std::string message) {
    return ApiError{409, std::move(message)};
}

std::string method_of(const json& transaction) {
    // Trimmed and lower-cased before comparing, so " Credit Card " and "card" both become
    // "credit-card", and "Cash" becomes "cash".
    auto method = lower_ascii(reservations::trimmed(text_member(transaction, "paymentMethod")));
    if (method == "credit card" || method == "card") return "credit-card";
    return method;
}

// The first non-empty text among the members of the objects, in order.
std::string first_text(std::initializer_list<std::pair<const json*, const char*>> places) {
    // Missing or non-object sources are skipped and texts are trimmed, so a blank first value
    // falls through to the next place.
    for (const auto& [object, member] : places) {
        if (object == nullptr || !object->is_object()) continue;
        if (auto text = reservations::trimmed(text_member(*object, member)); !text.empty())
            return text;
    }
    return {};
}

// What the entry needs from a successful charge: the merchant account document and the card's
// payment method id, brand and last four digits.
struct Charge {
    json account;
    std::string payment_method_id;
    std::string brand;
    std::string last4;
};

// Charges the card through the merchant account: the test card behind the payment method
// decides whether the charge goes through.
tl::expected<Charge, ApiError> charge_card(Context& context, const firestore::Engine& engine,
                                           const json& reservation, const json& transaction,
                                           const json& payment_data) {
    Charge charge;
    // The merchantId in the body takes precedence over the payment data's merchantAccount.
    const std::string merchant_id =
        first_text({{&context.body, "merchantId"}, {&payment_data, "merchantAccount"}});
    if (merchant_id.empty())
        return tl::unexpected(bad_request("Choose the merchant account that charges the card"));
    auto account = reservations::load_tenant_document(engine, context.principal.uid,
                                                      "merchant-accounts", merchant_id);
    // The account must exist among the company's merchant accounts, and active must be exactly
    // true; a string or a number there is refused.
    if (!account || account->value("active", json()) != true) {
        return tl::unexpected(conflict(
            fmt::format("\"{}\" is not an active merchant account of this company", merchant_id)));
    }
    charge.account = std::move(*account);
    charge.payment_method_id =
        first_text({{&transaction, "paymentMethodId"}, {&payment_data, "paymentMethodId"}});
    if (charge.payment_method_id.empty())
        return tl::unexpected(bad_request("Choose a saved card or enter a new card"));

    std::optional<cards::ChargeOutcome> outcome;
    // A card entered in this process is looked up first; otherwise the reservation's client's
    // saved cards are matched by id or by merchantPaymentMethodId.
    if (const auto* created =
            cards::card_registry(context.services).find(charge.payment_method_id)) {
        outcome = created->outcome;
        charge.brand = created->brand;
        charge.last4 = created->last4;
    } else if (auto client = reservations::client_id_of(reservation); !client.empty()) {
        for (const auto& card : saved_cards(engine, context.principal.uid, client)) {
            if (text_member(card, "id") != charge.payment_method_id &&
                text_member(card, "merchantPaymentMethodId") != charge.payment_method_id)
                continue;
            // A saved card with no recognised testOutcome is charged successfully. If several
            // cards match, the last one wins, because the loop does not stop.
            outcome = cards::outcome_from_name(text_member(card, "testOutcome"))
                          .value_or(cards::ChargeOutcome::Succeeds);
            charge.brand = text_member(card, "brand");
            charge.last4 = text_member(card, "last4");
        }
    }
    if (!outcome) {
        return tl::unexpected(bad_request(fmt::format(
            "The card \"{}\" is neither a saved card of this reservation's client nor a card "
            "entered just now; enter the card again",
            charge.payment_method_id)));
    }
    // A failing outcome becomes 402, with the card network's code and decline code as extra
    // details.
    if (auto failure = cards::charge_failure(*outcome)) {
        return tl::unexpected(
            ApiError{402,
                     failure->message,
                     {{"code", failure->code}, {"declineCode", failure->decline_code}}});
    }
    return charge;
}

}  // namespace

tl::expected<json, ApiError> collected_entry(Context& context, const firestore::Engine& engine,
                                             const json& reservation, const json& transaction,
                                             const json& payment_data, const json& transactions) {
    auto amount = TRY(required_number(transaction, "amount"));
    const std::int64_t cents = to_cents(amount);
    // An amount of 0 or below after conversion to cents is refused.
    if (cents <= 0) return tl::unexpected(bad_request("The amount to collect must be above 0"));
    const std::string method = method_of(transaction);
    if (method != "credit-card" && method != "cash" && method != "check" && method != "invoice") {
        return tl::unexpected(bad_request(
            "\"transaction.paymentMethod\" must be \"credit-card\", \"cash\", \"check\" or "
            "\"invoice\""));
    }
    json entry = json::object();
    // The payment intent id is drawn before the method branch but is used only by card entries.
    const std::string payment_intent = cards::new_object_id("pi_");
    // Currency comes from the transaction, then the payment data, then (for cards) the merchant
    // account, and finally "usd", always lower-cased.
    std::string currency = first_text({{&transaction, "currency"}, {&payment_data, "currency"}});
    if (method == "credit-card") {
        auto charge = TRY(charge_card(context, engine, reservation, transaction, payment_data));
        const std::string gateway = lower_ascii(text_member(charge.account, "gateway"));
        // Any gateway text containing "stripe" counts as stripe; anything else, including an empty
        // gateway, counts as paypal.
        const std::string kind = gateway.find("stripe") != std::string::npos ? "stripe" : "paypal";
        std::string name = text_member(charge.account, "name");
        if (name.empty()) name = text_member(charge.account, "displayName");
        if (currency.empty()) currency = text_member(charge.account, "currency");
        entry = {
            {"type", kind},
            {"gateway", kind},
            {"merchantId", charge.account["id"]},
            {"merchantName", name},
            {"paymentMethodId", charge.payment_method_id},
            {"transactionId", payment_intent},
            {"callback", {{"id", payment_intent}, {"payment_method", charge.payment_method_id}}},
            {"card", {{"brand", charge.brand}, {"last4", charge.last4}}},
            {"description", charge.last4.empty() ? std::string("Card payment")
                                                  : fmt::format("Card payment ({} •••• {})",
                                                                charge.brand, charge.last4)}};
    } else {
        entry = {{"type", method},
                 {"transactionId", cards::new_object_id("txn_")},
                 {"paymentMethodId", nullptr},
                 {"description", fmt::format("{}{} payment", static_cast<char>(method[0] - 32),
                                             method.substr(1))}};
        // The check or invoice details, from the transaction or the payment data.
        if (method != "cash") {
            // A details object under the method's own name is taken from the transaction, or else
            // from the payment data; non-objects are ignored.
            json details = transaction.value(method, json());
            if (!details.is_object()) details = payment_data.value(method, json());
            if (details.is_object()) entry[method] = details;
        }
    }
    // The id is derived from the reservation's existing transactions.
    entry["id"] = new_entry_id(transactions);
    entry["action"] = "collect";
    entry["paymentMethod"] = method;
    // The amount is rebuilt from whole cents, so 1250 cents is stored as 12.5.
    entry["amount"] = static_cast<double>(cents) / 100.0;
    entry["currency"] = currency.empty() ? "usd" : lower_ascii(currency);
    entry["status"] = "SUCCESS";
    entry["datetime"] = reservations::now_seconds();
    entry["creator"] = creator_of(context);
    return entry;
}

}  // namespace lc::api::payments
