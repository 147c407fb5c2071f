#include "api/payments/endpoints.hpp"

#include <fmt/format.h>

#include "api/payments/ledger.hpp"
#include "api/payments/ledger_store.hpp"
#include "api/payments/saved_cards.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "services.hpp"
#include "standins/card_registry.hpp"

namespace lc::api::payments {

namespace {

using nlohmann::json;
using reservations::lower_ascii;
using reservations::text_member;
namespace cards = standins::cards;

constexpr std::string_view unavailable_message =
    "This reservation no longer exists or is unavailable to this company.";

ApiError conflict(std::string message) {
    return ApiError{409, std::move(message)};
}

// Card numbers reach the card network only, through the card field; a body that carries one in
// any text member is refused before anything else reads it (and it is never echoed back).
tl::expected<void, ApiError> refuse_card_numbers(const Context& context) {
    if (auto member = cards::card_number_member(context.body)) {
        return tl::unexpected(bad_request(fmt::format(
            "\"{}\" holds a card number. Card numbers are never sent to the company API: enter "
            "the card in the card field, which sends only its payment method id",
            *member)));
    }
    return {};
}

// The checks every payment request starts with: the tenant members, no card numbers, the
// document store.
tl::expected<firestore::Engine*, ApiError> checked_request(Context& context) {
    if (auto tenant = check_tenant(context, tenant_members); !tenant)
        return tl::unexpected(tenant.error());
    if (auto clean = refuse_card_numbers(context); !clean) return tl::unexpected(clean.error());
    if (auto user = required_string(context.body, "user"); !user)
        return tl::unexpected(user.error());
    return resources::engine_of(context);
}

tl::expected<json, ApiError> sent_reservation(const firestore::Engine& engine,
                                              const Context& context) {
    auto id = resources::document_id_member(context.body, "resId");
    if (!id) return tl::unexpected(id.error());
    auto stored = reservations::load_reservation(engine, context.principal.uid, *id);
    if (!stored) return tl::unexpected(not_found(std::string(unavailable_message)));
    return *stored;
}

// Who did it, as the history shows it: the session user's name, e-mail and role.
json creator_of(const Context& context) {
    const json sent = context.body.value("creator", json::object());
    json creator = {{"displayName", ""}, {"email", context.principal.email}, {"role", ""}};
    if (sent.is_object()) {
        for (const char* member : {"displayName", "email", "role"}) {
            if (auto text = text_member(sent, member); !text.empty()) creator[member] = text;
        }
    }
    return creator;
}

// Saves the reservation's new ledger with the payment status it now has, and the change notice,
// in one commit.
tl::expected<void, ApiError> save_ledger(firestore::Engine& engine, const Context& context,
                                         const json& reservation, const json& transactions,
                                         std::string_view what) {
    const std::string& uid = context.principal.uid;
    const std::int64_t now = reservations::now_seconds();
    std::vector<firestore::Write> writes{ledger_write(engine, uid, reservation, transactions, now)};
    reservations::add_change_notice(writes, uid, reservation["id"].get<std::string>(),
                                    reservation.value("readableId", json()), "payments", now);
    return resources::commit(engine, std::move(writes), what);
}

std::string method_of(const json& transaction) {
    auto method = lower_ascii(reservations::trimmed(text_member(transaction, "paymentMethod")));
    if (method == "credit card" || method == "card") return "credit-card";
    return method;
}

// The first non-empty text among the members of the objects, in order.
std::string first_text(std::initializer_list<std::pair<const json*, const char*>> places) {
    for (const auto& [object, member] : places) {
        if (object == nullptr || !object->is_object()) continue;
        if (auto text = reservations::trimmed(text_member(*object, member)); !text.empty())
            return text;
    }
    return {};
}

struct Charge {
    json account;
    std::string payment_method_id;
    std::string brand;
    std::string last4;
};

// Charges the card through the merchant account: the test card behind the payment method
// decides whether the charge goes through.
tl::expected<Charge, ApiError> charge_card(Context& context, const firestore::Engine& engine,
                                           const json& reservation, const json& transaction) {
    const json payment_data = context.body.value("paymentData", json::object());
    Charge charge;
    const std::string merchant_id =
        first_text({{&context.body, "merchantId"}, {&payment_data, "merchantAccount"}});
    if (merchant_id.empty())
        return tl::unexpected(bad_request("Choose the merchant account that charges the card"));
    auto account = reservations::load_tenant_document(engine, context.principal.uid,
                                                      "merchant-accounts", merchant_id);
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
    if (auto failure = cards::charge_failure(*outcome)) {
        return tl::unexpected(
            ApiError{402,
                     failure->message,
                     {{"code", failure->code}, {"declineCode", failure->decline_code}}});
    }
    return charge;
}

Reply submit_payment(Context& context) {
    auto engine = checked_request(context);
    if (!engine) return tl::unexpected(engine.error());
    auto transaction = required_object(context.body, "transaction");
    if (!transaction) return tl::unexpected(transaction.error());
    auto amount = required_number(*transaction, "amount");
    if (!amount) return tl::unexpected(amount.error());
    const std::int64_t cents = to_cents(*amount);
    if (cents <= 0) return tl::unexpected(bad_request("The amount to collect must be above 0"));
    const std::string method = method_of(*transaction);
    if (method != "credit-card" && method != "cash" && method != "check" && method != "invoice") {
        return tl::unexpected(bad_request(
            "\"transaction.paymentMethod\" must be \"credit-card\", \"cash\", \"check\" or "
            "\"invoice\""));
    }
    auto reservation = sent_reservation(**engine, context);
    if (!reservation) return tl::unexpected(reservation.error());
    const json payment_data = context.body.value("paymentData", json::object());

    json entry = json::object();
    const std::string payment_intent = cards::new_object_id("pi_");
    std::string currency = first_text({{&*transaction, "currency"}, {&payment_data, "currency"}});
    if (method == "credit-card") {
        auto charge = charge_card(context, **engine, *reservation, *transaction);
        if (!charge) return tl::unexpected(charge.error());
        const std::string gateway = lower_ascii(text_member(charge->account, "gateway"));
        const std::string kind = gateway.find("stripe") != std::string::npos ? "stripe" : "paypal";
        std::string name = text_member(charge->account, "name");
        if (name.empty()) name = text_member(charge->account, "displayName");
        if (currency.empty()) currency = text_member(charge->account, "currency");
        entry = {
            {"type", kind},
            {"gateway", kind},
            {"merchantId", charge->account["id"]},
            {"merchantName", name},
            {"paymentMethodId", charge->payment_method_id},
            {"transactionId", payment_intent},
            {"callback", {{"id", payment_intent}, {"payment_method", charge->payment_method_id}}},
            {"card", {{"brand", charge->brand}, {"last4", charge->last4}}},
            {"description", charge->last4.empty() ? std::string("Card payment")
                                                  : fmt::format("Card payment ({} •••• {})",
                                                                charge->brand, charge->last4)}};
    } else {
        entry = {{"type", method},
                 {"transactionId", cards::new_object_id("txn_")},
                 {"paymentMethodId", nullptr},
                 {"description", fmt::format("{}{} payment", static_cast<char>(method[0] - 32),
                                             method.substr(1))}};
        // The check or invoice details, from the transaction or the payment data.
        if (method != "cash") {
            json details = transaction->value(method, json());
            if (!details.is_object()) details = payment_data.value(method, json());
            if (details.is_object()) entry[method] = details;
        }
    }
    json transactions = reservation->value("transactions", json::array());
    if (!transactions.is_array()) transactions = json::array();
    entry["id"] = new_entry_id(transactions);
    entry["action"] = "collect";
    entry["paymentMethod"] = method;
    entry["amount"] = static_cast<double>(cents) / 100.0;
    entry["currency"] = currency.empty() ? "usd" : lower_ascii(currency);
    entry["status"] = "SUCCESS";
    entry["datetime"] = reservations::now_seconds();
    entry["creator"] = creator_of(context);
    transactions.push_back(entry);
    if (auto saved =
            save_ledger(**engine, context, *reservation, transactions, "record the payment");
        !saved)
        return tl::unexpected(saved.error());
    return ok({{"transaction", entry}});
}

// The transaction a refund or delete request names, found by its content.
tl::expected<std::size_t, ApiError> named_entry(const json& transactions, const json& sent,
                                                std::string_view position_name) {
    auto index = find_entry(transactions, sent, position_name);
    if (!index) {
        return tl::unexpected(not_found(
            "That transaction is not on this reservation any more; reload the reservation"));
    }
    return *index;
}

Reply refund_payment(Context& context) {
    auto engine = checked_request(context);
    if (!engine) return tl::unexpected(engine.error());
    auto sent = required_object(context.body, "refundedTransaction");
    if (!sent) return tl::unexpected(sent.error());
    auto amount = required_number(context.body, "amountToRefund");
    if (!amount) return tl::unexpected(amount.error());
    auto position_name = optional_string(context.body, "refundedId");
    if (!position_name) return tl::unexpected(position_name.error());
    auto reservation = sent_reservation(**engine, context);
    if (!reservation) return tl::unexpected(reservation.error());
    json transactions = reservation->value("transactions", json::array());
    auto index = named_entry(transactions, *sent, position_name->value_or(""));
    if (!index) return tl::unexpected(index.error());
    const json& original = transactions[*index];
    const std::string name = entry_id(transactions, *index);

    if (flag(original, "deleted"))
        return tl::unexpected(conflict(fmt::format("{} was deleted and cannot be refunded", name)));
    if (!is_collect(original))
        return tl::unexpected(conflict(fmt::format("{} is not a collected payment", name)));
    const std::string sent_type = lower_ascii(text_member(context.body, "type"));
    if (!manual_method(original).empty() || (!sent_type.empty() && sent_type != "credit card")) {
        return tl::unexpected(conflict(fmt::format(
            "{} is a {} payment: only card payments are refunded. Delete the manual record "
            "instead",
            name, manual_method(original).empty() ? sent_type : manual_method(original))));
    }
    const std::int64_t remainder = refundable_cents(transactions, *index);
    const std::string currency = text_member(original, "currency");
    if (remainder <= 0)
        return tl::unexpected(conflict(fmt::format("{} is already fully refunded", name)));
    const std::int64_t cents = to_cents(*amount);
    if (cents <= 0 || cents > remainder) {
        return tl::unexpected(bad_request(fmt::format(
            "The amount to refund must be between 0.01 and {:.2f} {}, what is left to refund on {}",
            static_cast<double>(remainder) / 100.0, currency, name)));
    }
    json refund = {
        {"type", "credit card"},
        {"paymentMethod", original.value("paymentMethod", json("credit-card"))},
        {"gateway", original.value("gateway", json())},
        {"merchantId", original.value("merchantId", json())},
        {"merchantName", original.value("merchantName", json())},
        {"transactionId", cards::new_object_id("re_")},
        {"currency", currency},
        {"datetime", reservations::now_seconds()},
        {"creator", creator_of(context)},
        {"description",
         fmt::format("{} of {}", cents < remainder ? "Partial refund" : "Refund", name)}};
    apply_refund(transactions, *index, cents, std::move(refund));
    if (auto saved =
            save_ledger(**engine, context, *reservation, transactions, "record the refund");
        !saved)
        return tl::unexpected(saved.error());
    return ok({{"transaction", transactions.back()}});
}

Reply delete_payment(Context& context) {
    auto engine = checked_request(context);
    if (!engine) return tl::unexpected(engine.error());
    auto sent = required_object(context.body, "deletedTransaction");
    if (!sent) return tl::unexpected(sent.error());
    auto position_name = optional_string(context.body, "deletedId");
    if (!position_name) return tl::unexpected(position_name.error());
    auto reservation = sent_reservation(**engine, context);
    if (!reservation) return tl::unexpected(reservation.error());
    json transactions = reservation->value("transactions", json::array());
    auto index = named_entry(transactions, *sent, position_name->value_or(""));
    if (!index) return tl::unexpected(index.error());
    json& entry = transactions[*index];
    const std::string name = entry_id(transactions, *index);
    if (flag(entry, "deleted"))
        return tl::unexpected(conflict(fmt::format("{} is already deleted", name)));
    if (!is_collect(entry) || manual_method(entry).empty()) {
        return tl::unexpected(conflict(fmt::format(
            "{} is not a manual payment: only cash, check and invoice records can be deleted; "
            "refund card payments instead",
            name)));
    }
    if (flag(entry, "refunded") || flag(entry, "partiallyRefunded")) {
        return tl::unexpected(
            conflict(fmt::format("{} has refunds and can no longer be deleted", name)));
    }
    // Marked, never removed: the positions and ids of the other entries stay as they are.
    entry["deleted"] = true;
    entry["deletedAt"] = reservations::now_seconds();
    entry["deletedBy"] = creator_of(context);
    if (auto saved =
            save_ledger(**engine, context, *reservation, transactions, "delete the transaction");
        !saved)
        return tl::unexpected(saved.error());
    return ok({{"id", name}, {"deleted", true}});
}

// A client of the signed-in company, named by `member`.
tl::expected<json, ApiError> tenant_client(const firestore::Engine& engine, const Context& context,
                                           std::string_view member) {
    auto id = resources::document_id_member(context.body, member);
    if (!id) return tl::unexpected(id.error());
    auto client = reservations::load_tenant_document(engine, context.principal.uid, "clients", *id);
    if (!client)
        return tl::unexpected(
            not_found("This client no longer exists or belongs to another company"));
    return *client;
}

Reply list_client_cards(Context& context) {
    if (auto tenant = check_tenant(context, tenant_members); !tenant)
        return tl::unexpected(tenant.error());
    if (auto admin = required_string(context.body, "adminUid"); !admin)
        return tl::unexpected(admin.error());
    auto engine = resources::engine_of(context);
    if (!engine) return tl::unexpected(engine.error());
    auto client = tenant_client(**engine, context, "clientUid");
    if (!client) return tl::unexpected(client.error());
    json items = json::array();
    for (auto& card : saved_cards(**engine, context.principal.uid, text_member(*client, "id")))
        items.push_back(std::move(card));
    return ok({{"items", items}});
}

// The widget routes name the company and one of its profiles in the path.
tl::expected<json, ApiError> widget_client(Context& context, const firestore::Engine& engine) {
    if (auto tenant = check_tenant(context, tenant_members, {"companyUid"}); !tenant)
        return tl::unexpected(tenant.error());
    if (auto clean = refuse_card_numbers(context); !clean) return tl::unexpected(clean.error());
    if (!reservations::load_tenant_document(engine, context.principal.uid, "company-profiles",
                                            context.param("companyProfileId"))) {
        return tl::unexpected(
            not_found("This company profile no longer exists or belongs to another company"));
    }
    if (auto email = optional_string(context.body, "customerEmail"); !email)
        return tl::unexpected(email.error());
    return tenant_client(engine, context, "targetUserId");
}

Reply sync_payment_methods(Context& context) {
    auto engine = resources::engine_of(context);
    if (!engine) return tl::unexpected(engine.error());
    auto client = widget_client(context, **engine);
    if (!client) return tl::unexpected(client.error());
    const auto count =
        saved_cards(**engine, context.principal.uid, text_member(*client, "id")).size();
    return ok({{"note", fmt::format("The local cloud reaches no Stripe account, so nothing was "
                                    "imported; this client has {} saved card{}.",
                                    count, count == 1 ? "" : "s")}});
}

// The company's default active Stripe account, else its first active one; "" when none.
std::string default_merchant(const firestore::Engine& engine, std::string_view uid) {
    std::string first;
    for (const auto& account : reservations::load_collection(
             engine, resources::tenant_collection(uid, "merchant-accounts"))) {
        if (account.value("active", json()) != true) continue;
        if (lower_ascii(text_member(account, "gateway")) != "stripe") continue;
        if (account.value("default", json()) == true) return account["id"];
        if (first.empty()) first = account["id"];
    }
    return first;
}

Reply save_test_payment_method(Context& context) {
    auto engine = resources::engine_of(context);
    if (!engine) return tl::unexpected(engine.error());
    auto client = widget_client(context, **engine);
    if (!client) return tl::unexpected(client.error());
    auto scenario = required_string(context.body, "scenario");
    if (!scenario) return tl::unexpected(scenario.error());
    const auto* card = cards::test_card_for_scenario(*scenario);
    if (card == nullptr) {
        return tl::unexpected(bad_request(fmt::format(
            "Unknown test card scenario \"{}\"; use \"visa\", \"charge_customer_fail\" or "
            "\"authentication_required\"",
            *scenario)));
    }
    const std::int64_t now = reservations::now_seconds();
    cards::PaymentMethod method;
    method.id = cards::new_object_id("pm_");
    method.brand = std::string(card->brand);
    method.last4 = std::string(card->number.substr(card->number.size() - 4));
    method.exp_month = 12;
    method.exp_year = static_cast<int>(1970 + now / 31556952) + 3;
    method.outcome = card->outcome;
    auto writes = save_default_card(**engine, context.principal.uid, text_member(*client, "id"),
                                    method, default_merchant(**engine, context.principal.uid), now);
    if (auto saved = resources::commit(**engine, std::move(writes), "save the test card"); !saved)
        return tl::unexpected(saved.error());
    return ok({{"note", fmt::format("Stripe test card saved: {} ending in {}, the client's "
                                    "default card.",
                                    method.brand, method.last4)},
               {"paymentMethodId", method.id}});
}

}  // namespace

std::vector<Endpoint> endpoints() {
    return {
        {"POST", "users/admin/client/payment-methods", list_client_cards},
        {"POST", "submit-payment", submit_payment},
        {"POST", "refund-payment", refund_payment},
        {"POST", "delete-payment", delete_payment},
        {"POST", "widget/{companyUid}/{companyProfileId}/sync-payment-methods",
         sync_payment_methods},
        {"POST", "widget/{companyUid}/{companyProfileId}/save-test-payment-method",
         save_test_payment_method},
    };
}

}  // namespace lc::api::payments
