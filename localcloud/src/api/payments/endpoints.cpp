/*
 * Serves the payment routes of the company API: each handler checks the body, loads the
 * reservation or client of the signed-in company (context.principal.uid), changes a plain copy of
 * it and commits the result in one call. Collect, refund and delete share checked_request,
 * sent_reservation and save_ledger. So each ledger change is refused early when the body holds a
 * card number, reads the stored reservation rather than the sent one, and is saved together with
 * its change notice. The widget routes share widget_client, which checks the path's company
 * profile before the client. When any check fails, nothing is written, because each TRY returns
 * before save_ledger or commit.
 */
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
#include "try.hpp"

namespace lc::api::payments {

namespace {

using nlohmann::json;
using reservations::lower_ascii;
using reservations::text_member;
namespace cards = standins::cards;

// Given both for a missing reservation and for one that belongs to another company, so the answer
// never tells the two apart.
constexpr std::string_view unavailable_message =
    "This reservation no longer exists or is unavailable to this company.";

ApiError conflict(std::string message) {
    return ApiError{409, std::move(message)};
}

// The checks every payment request starts with (the frame has checked the tenant members): no
// card numbers, a named user.
tl::expected<void, ApiError> checked_request(Context& context) {
    // The card-number check runs before any other member is read, so a body holding a number is
    // refused with 400 even when it is also malformed in other ways.
    TRY(refuse_card_numbers(context));
    TRY(required_string(context.body, "user"));
    return {};
}

tl::expected<json, ApiError> sent_reservation(const firestore::Engine& engine,
                                              const Context& context) {
    // Loaded under the signed-in uid only: a resId naming another company's reservation finds
    // nothing and answers 404, as the test with r9 shows.
    auto id = TRY(resources::document_id_member(context.body, "resId"));
    auto stored = reservations::load_reservation(engine, context.principal.uid, id);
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
    // Both writes share one `now`, so the ledger's updatedAt and the notice carry the same time;
    // committing them together means a failed commit leaves neither.
    std::vector<firestore::Write> writes{ledger_write(engine, uid, reservation, transactions, now)};
    reservations::add_change_notice(writes, uid, reservation["id"].get<std::string>(),
                                    reservation.value("readableId", json()), "payments", now);
    return resources::commit(engine, std::move(writes), what);
}

Reply submit_payment(Context& context) {
    TRY(checked_request(context));
    firestore::Engine& engine = context.services.engine();
    auto transaction = TRY(required_object(context.body, "transaction"));
    auto reservation = TRY(sent_reservation(engine, context));
    // A ledger stored as something other than a list is treated as an empty one.
    json transactions = reservation.value("transactions", json::array());
    if (!transactions.is_array()) transactions = json::array();
    // collected_entry sees the ledger before the new entry is appended and may refuse with 400,
    // 402 or 409; the entry is pushed and saved only after it succeeds.
    auto entry =
        TRY(collected_entry(context, engine, reservation, transaction,
                            context.body.value("paymentData", json::object()), transactions));
    transactions.push_back(entry);
    TRY(save_ledger(engine, context, reservation, transactions, "record the payment"));
    // The answer returns the entry as stored, including the id it was given.
    return ok({{"transaction", entry}});
}

// The transaction a refund or delete request names, found by its content.
tl::expected<std::size_t, ApiError> named_entry(const json& transactions, const json& sent,
                                                std::string_view position_name) {
    // find_entry matches by id, transactionId or callback id first, and falls back to the position
    // name only for unnamed entries whose amount agrees.
    auto index = find_entry(transactions, sent, position_name);
    if (!index) {
        return tl::unexpected(not_found(
            "That transaction is not on this reservation any more; reload the reservation"));
    }
    return *index;
}

Reply refund_payment(Context& context) {
    TRY(checked_request(context));
    firestore::Engine& engine = context.services.engine();
    auto sent = TRY(required_object(context.body, "refundedTransaction"));
    auto amount = TRY(required_number(context.body, "amountToRefund"));
    auto position_name = TRY(optional_string(context.body, "refundedId"));
    auto reservation = TRY(sent_reservation(engine, context));
    // Unlike submit_payment, a ledger that is not a list is kept as it is; find_entry then finds
    // nothing and the request answers 404.
    json transactions = reservation.value("transactions", json::array());
    auto index = TRY(named_entry(transactions, sent, position_name.value_or("")));
    // `original` is a reference into the list; it is read only before apply_refund appends,
    // because the append may move the list's elements.
    const json& original = transactions[index];
    const std::string name = entry_id(transactions, index);

    // The checks run in this order, so a deleted entry is reported as deleted even when it is also
    // a manual payment.
    if (flag(original, "deleted"))
        return tl::unexpected(conflict(fmt::format("{} was deleted and cannot be refunded", name)));
    if (!is_collect(original))
        return tl::unexpected(conflict(fmt::format("{} is not a collected payment", name)));
    const std::string sent_type = lower_ascii(text_member(context.body, "type"));
    // A refund needs an entry with no cash, check or invoice method and, when the body sends a
    // type, the type "credit card" in any case. For a cash entry the message says "TR-1 is a cash
    // payment"; otherwise it names the sent type.
    if (!manual_method(original).empty() || (!sent_type.empty() && sent_type != "credit card")) {
        return tl::unexpected(conflict(fmt::format(
            "{} is a {} payment: only card payments are refunded. Delete the manual record "
            "instead",
            name, manual_method(original).empty() ? sent_type : manual_method(original))));
    }
    // The remainder is the collect's amount less its recorded refunds, and it is 0 once the entry
    // is fully refunded.
    const std::int64_t remainder = refundable_cents(transactions, index);
    const std::string currency = text_member(original, "currency");
    if (remainder <= 0)
        return tl::unexpected(conflict(fmt::format("{} is already fully refunded", name)));
    // to_cents rounds to the nearest cent, so 0.004 becomes 0 and is refused just like 0.
    const std::int64_t cents = to_cents(amount);
    // Example from the tests: an 80.00 card collect with one 30.00 refund has 5000 cents left, so
    // 50.01 (5001) is refused with "between 0.01 and 50.00 usd" and 50 is accepted.
    if (cents <= 0 || cents > remainder) {
        return tl::unexpected(bad_request(fmt::format(
            "The amount to refund must be between 0.01 and {:.2f} {}, what is left to refund on {}",
            static_cast<double>(remainder) / 100.0, currency, name)));
    }
    // The refund copies the original's gateway and merchant members and gets a fresh "re_"
    // transaction id; apply_refund adds action, amount, refundedId, partial, status and id. The
    // description reads "Partial refund of TR-2" when the cents are below the remainder, and
    // "Refund of TR-2" when they take all of it.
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
    apply_refund(transactions, index, cents, std::move(refund));
    TRY(save_ledger(engine, context, reservation, transactions, "record the refund"));
    // apply_refund appends the refund last, so back() is the new refund entry.
    return ok({{"transaction", transactions.back()}});
}

Reply delete_payment(Context& context) {
    TRY(checked_request(context));
    firestore::Engine& engine = context.services.engine();
    auto sent = TRY(required_object(context.body, "deletedTransaction"));
    auto position_name = TRY(optional_string(context.body, "deletedId"));
    auto reservation = TRY(sent_reservation(engine, context));
    json transactions = reservation.value("transactions", json::array());
    auto index = TRY(named_entry(transactions, sent, position_name.value_or("")));
    // The entry is changed in place through this reference, so the saved ledger keeps it at its
    // position with the new marks.
    json& entry = transactions[index];
    const std::string name = entry_id(transactions, index);
    if (flag(entry, "deleted"))
        return tl::unexpected(conflict(fmt::format("{} is already deleted", name)));
    // Only collects whose method resolves to cash, check or invoice pass; a card collect answers
    // 409 and points to refunds instead.
    if (!is_collect(entry) || manual_method(entry).empty()) {
        return tl::unexpected(conflict(fmt::format(
            "{} is not a manual payment: only cash, check and invoice records can be deleted; "
            "refund card payments instead",
            name)));
    }
    // A true value in either flag blocks the delete; a collect that has refund amounts but neither
    // flag set passes this check.
    if (flag(entry, "refunded") || flag(entry, "partiallyRefunded")) {
        return tl::unexpected(
            conflict(fmt::format("{} has refunds and can no longer be deleted", name)));
    }
    // Marked, never removed: the positions and ids of the other entries stay as they are.
    entry["deleted"] = true;
    entry["deletedAt"] = reservations::now_seconds();
    entry["deletedBy"] = creator_of(context);
    // ledger_write works out the payment status again from the changed ledger; in the tests,
    // deleting a 100.00 cash collect moves the status from paid to partially paid.
    TRY(save_ledger(engine, context, reservation, transactions, "delete the transaction"));
    // The answer names the entry by its own id or, when it has none, by its TR position.
    return ok({{"id", name}, {"deleted", true}});
}

// A client of the signed-in company, named by `member`.
tl::expected<json, ApiError> tenant_client(const firestore::Engine& engine, const Context& context,
                                           std::string_view member) {
    // The id is read from the body member named by `member` (clientUid or targetUserId) and looked
    // up under the signed-in company only, so another company's client answers 404.
    auto id = TRY(resources::document_id_member(context.body, member));
    auto client = reservations::load_tenant_document(engine, context.principal.uid, "clients", id);
    if (!client)
        return tl::unexpected(
            not_found("This client no longer exists or belongs to another company"));
    return *client;
}

Reply list_client_cards(Context& context) {
    // adminUid must be a string member; the client itself comes from clientUid.
    TRY(required_string(context.body, "adminUid"));
    firestore::Engine& engine = context.services.engine();
    auto client = TRY(tenant_client(engine, context, "clientUid"));
    json items = json::array();
    // The client document's own id keys its saved cards; the tests expect the newest default card
    // listed first, with last4 and without the full number.
    for (auto& card : saved_cards(engine, context.principal.uid, text_member(client, "id")))
        items.push_back(std::move(card));
    return ok({{"items", items}});
}

// The widget routes name the company (checked by the frame) and one of its profiles in the path.
tl::expected<json, ApiError> widget_client(Context& context, const firestore::Engine& engine) {
    TRY(refuse_card_numbers(context));
    // The frame has checked the company named in the path; this check makes sure the profile id
    // also belongs to that company before the client is looked up.
    if (!reservations::load_tenant_document(engine, context.principal.uid, "company-profiles",
                                            context.param("companyProfileId"))) {
        return tl::unexpected(
            not_found("This company profile no longer exists or belongs to another company"));
    }
    // customerEmail must be a string when it is sent; a wrong type ends the request before the
    // client lookup.
    TRY(optional_string(context.body, "customerEmail"));
    return tenant_client(engine, context, "targetUserId");
}

Reply sync_payment_methods(Context& context) {
    firestore::Engine& engine = context.services.engine();
    auto client = TRY(widget_client(context, engine));
    // Only the count is read. With one card the note says "1 saved card"; with two it says "2
    // saved cards".
    const auto count = saved_cards(engine, context.principal.uid, text_member(client, "id")).size();
    return ok({{"note", fmt::format("The local cloud reaches no Stripe account, so nothing was "
                                    "imported; this client has {} saved card{}.",
                                    count, count == 1 ? "" : "s")}});
}

// The company's default active Stripe account, else its first active one; "" when none.
std::string default_merchant(const firestore::Engine& engine, std::string_view uid) {
    // Accounts are read in the collection's order: the first active Stripe account marked default
    // is returned at once; otherwise the first active one seen is kept.
    std::string first;
    for (const auto& account : reservations::load_collection(
             engine, resources::tenant_collection(uid, "merchant-accounts"))) {
        // Only a JSON true counts as active, so "true" as text or a missing member skips the
        // account; so does any gateway other than stripe, compared in any case.
        if (account.value("active", json()) != true) continue;
        if (lower_ascii(text_member(account, "gateway")) != "stripe") continue;
        if (account.value("default", json()) == true) return account["id"];
        if (first.empty()) first = account["id"];
    }
    return first;
}

Reply save_test_payment_method(Context& context) {
    firestore::Engine& engine = context.services.engine();
    auto client = TRY(widget_client(context, engine));
    auto scenario = TRY(required_string(context.body, "scenario"));
    // An unknown scenario gives nullptr; the test sends "gold" and gets 400.
    const auto* card = cards::test_card_for_scenario(scenario);
    if (card == nullptr) {
        return tl::unexpected(bad_request(fmt::format(
            "Unknown test card scenario \"{}\"; use \"visa\", \"charge_customer_fail\" or "
            "\"authentication_required\"",
            scenario)));
    }
    const std::int64_t now = reservations::now_seconds();
    cards::PaymentMethod method;
    method.id = cards::new_object_id("pm_");
    method.brand = std::string(card->brand);
    // Only the brand and the last four digits are taken from the test card; the full number is
    // never stored, and the listing test checks this.
    method.last4 = std::string(card->number.substr(card->number.size() - 4));
    method.exp_month = 12;
    // 31556952 is the number of seconds in an average Gregorian year (365.2425 days), so now /
    // 31556952 counts whole years since 1970; the card expires in December, about three years
    // after the current year.
    method.exp_year = static_cast<int>(1970 + now / 31556952) + 3;
    method.outcome = card->outcome;
    // The id from default_merchant, or "" when the company has no active Stripe account, is passed
    // along with the card.
    auto writes = save_default_card(engine, context.principal.uid, text_member(client, "id"),
                                    method, default_merchant(engine, context.principal.uid), now);
    TRY(resources::commit(engine, std::move(writes), "save the test card"));
    return ok({{"note", fmt::format("Stripe test card saved: {} ending in {}, the client's "
                                    "default card.",
                                    method.brand, method.last4)},
               {"paymentMethodId", method.id}});
}

}  // namespace

// On the routes without a Tenant option, the frame checks the body's tenant members. The widget
// routes take the company from companyUid in the path. In either case, a token of one company
// naming another company answers 403 in the tests.
std::vector<Endpoint> endpoints() {
    return {
        {"POST", "users/admin/client/payment-methods", list_client_cards},
        {"POST", "submit-payment", submit_payment},
        {"POST", "refund-payment", refund_payment},
        {"POST", "delete-payment", delete_payment},
        {"POST", "widget/{companyUid}/{companyProfileId}/sync-payment-methods",
         sync_payment_methods, Tenant::with_path("companyUid")},
        {"POST", "widget/{companyUid}/{companyProfileId}/save-test-payment-method",
         save_test_payment_method, Tenant::with_path("companyUid")},
    };
}

}  // namespace lc::api::payments
