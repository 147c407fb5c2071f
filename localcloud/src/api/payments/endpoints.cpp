#include "api/payments/endpoints.hpp"

#include <fmt/format.h>

#include "api/payments/collect.hpp"
#include "api/payments/ledger.hpp"
#include "api/payments/ledger_store.hpp"
#include "api/payments/saved_cards.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "services.hpp"
#include "standins/card_network.hpp"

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

// The checks every payment request starts with: the tenant members, no card numbers, the
// document store.
tl::expected<firestore::Engine*, ApiError> checked_request(Context& context) {
    if (auto tenant = check_tenant(context, Tenant{}); !tenant)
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

Reply submit_payment(Context& context) {
    auto engine = checked_request(context);
    if (!engine) return tl::unexpected(engine.error());
    auto transaction = required_object(context.body, "transaction");
    if (!transaction) return tl::unexpected(transaction.error());
    auto reservation = sent_reservation(**engine, context);
    if (!reservation) return tl::unexpected(reservation.error());
    json transactions = reservation->value("transactions", json::array());
    if (!transactions.is_array()) transactions = json::array();
    auto entry = collected_entry(context, **engine, *reservation, *transaction,
                                 context.body.value("paymentData", json::object()), transactions);
    if (!entry) return tl::unexpected(entry.error());
    transactions.push_back(*entry);
    if (auto saved =
            save_ledger(**engine, context, *reservation, transactions, "record the payment");
        !saved)
        return tl::unexpected(saved.error());
    return ok({{"transaction", *entry}});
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
    if (auto tenant = check_tenant(context, Tenant{}); !tenant)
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
    if (auto tenant = check_tenant(context, Tenant::with_path("companyUid")); !tenant)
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
