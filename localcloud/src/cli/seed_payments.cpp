/*
 * Seeds payment data for the demo company after its reservations exist. seed_payments first saves
 * the test cards in saved for each listed client that exists, committing one card at a time. It
 * then takes the lowest-numbered priced reservations that are not cancelled and gives each, in
 * order, the ledger built by the matching entry of examples. The ledger builders share collect and
 * refund_of to shape entries; amounts stay integer cents until money turns them into dollars. All
 * ledgers go into one final commit, and a failed commit stops the seed with its message.
 */
#include "cli/seed_payments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "api/payments/ledger_store.hpp"
#include "api/payments/saved_cards.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "try.hpp"

namespace lc::cli {

namespace {

namespace r = lc::api::reservations;
namespace cards = lc::standins::cards;
using nlohmann::json;

// Every card collect and refund names this one merchant, and the saved cards are stored under the
// same id.
constexpr std::string_view merchant_id = "ma-stripe-usd";
constexpr std::string_view merchant_name = "Stripe (USD)";

// One test card to save for a client; outcome decides how a charge against it ends.
struct SavedCard {
    const char* client;
    const char* id;
    const char* brand;
    const char* last4;
    cards::ChargeOutcome outcome;
};

// Each client's last card is its default.
constexpr SavedCard saved[] = {
    {"client-002", "pm_demo_client002_mastercard", "mastercard", "4444",
     cards::ChargeOutcome::Succeeds},
    {"client-002", "pm_demo_client002_visa", "visa", "4242", cards::ChargeOutcome::Succeeds},
    {"client-003", "pm_demo_client003_declined", "visa", "0341", cards::ChargeOutcome::Declined},
    {"client-005", "pm_demo_client005_authentication", "visa", "3184",
     cards::ChargeOutcome::AuthenticationRequired},
};

// Ledger amounts are stored in dollars: 2500 cents becomes 25.0.
double money(std::int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

// Fixed author recorded on every seeded entry, including the deletion of the deleted cash record.
const json creator = {{"displayName", "Tovra Demo Company"},
                      {"email", "admin@tovra.local"},
                      {"role", "company-admin"}};

// Builds one successful collect entry. position becomes the TR- id, so the entries of one ledger
// need distinct positions, and when is both the entry time and part of a card's intent id. Card
// collects always use client-002's visa 4242 method. Any method other than card, cash or check is
// described as an invoice payment.
json collect(std::size_t position, std::string_view method, std::int64_t cents, std::int64_t when) {
    json entry = {{"id", fmt::format("TR-{}", position)},
                  {"action", "collect"},
                  {"amount", money(cents)},
                  {"currency", "usd"},
                  {"status", "SUCCESS"},
                  {"datetime", when},
                  {"creator", creator}};
    if (method == "card") {
        const std::string intent = fmt::format("pi_demo_{}_{}", when, position);
        entry.update({{"type", "stripe"},
                      {"paymentMethod", "credit-card"},
                      {"gateway", "stripe"},
                      {"merchantId", merchant_id},
                      {"merchantName", merchant_name},
                      {"paymentMethodId", "pm_demo_client002_visa"},
                      {"transactionId", intent},
                      {"callback", {{"id", intent}, {"payment_method", "pm_demo_client002_visa"}}},
                      {"card", {{"brand", "visa"}, {"last4", "4242"}}},
                      {"description", "Card payment (visa •••• 4242)"}});
    } else {
        entry.update({{"type", method},
                      {"paymentMethod", method},
                      {"paymentMethodId", nullptr},
                      {"description", method == "cash"    ? "Cash payment"
                                      : method == "check" ? "Check payment"
                                                          : "Invoice payment"}});
    }
    return entry;
}

// Returns a refund entry and marks original in place as fully or partly refunded, with a
// one-element refunds list. The caller must call this before copying original into the ledger
// array; the array holds copies, so a later call would leave the stored entry unmarked. refundedId
// ties the refund to original's TR- id.
json refund_of(json& original, std::size_t position, std::int64_t cents, bool partial,
               std::int64_t when) {
    original["refunds"] = json::array({money(cents)});
    original["refunded"] = !partial;
    original["partiallyRefunded"] = partial;
    return {{"id", fmt::format("TR-{}", position)},
            {"action", "refund"},
            {"type", "credit card"},
            {"paymentMethod", "credit-card"},
            {"gateway", "stripe"},
            {"merchantId", merchant_id},
            {"merchantName", merchant_name},
            {"transactionId", fmt::format("re_demo_{}_{}", when, position)},
            {"amount", money(cents)},
            {"currency", "usd"},
            {"refundedId", original["id"]},
            {"partial", partial},
            {"status", "SUCCESS"},
            {"datetime", when},
            {"creator", creator},
            {"description",
             partial ? "Partial refund: late pickup" : "Refund: trip cancelled by the client"}};
}

// A named ledger recipe. Given the reservation's price in cents and a base time, it returns that
// reservation's entries in order.
struct Example {
    const char* what;
    std::function<json(std::int64_t price, std::int64_t when)> ledger;
};

// Six ledgers, handed out in this order to the candidate reservations. The function-local static
// builds them once and reuses them on later calls.
const std::vector<Example>& examples() {
    static const std::vector<Example> all = {
        {"card payment with a partial refund",
         [](std::int64_t price, std::int64_t when) {
             json card = collect(1, "card", price, when);
             // A quarter of the price comes back a day later: on a 10000-cent price the refund is
             // 2500 cents, and the collect is marked partially refunded.
             json refund = refund_of(card, 2, price / 4, true, when + 86400);
             return json::array({card, refund});
         }},
        {"card payment refunded in full",
         [](std::int64_t price, std::int64_t when) {
             json card = collect(1, "card", price, when);
             // The whole price comes back an hour later, so the collect is marked refunded and not
             // partially refunded.
             json refund = refund_of(card, 2, price, false, when + 3600);
             return json::array({card, refund});
         }},
        {"cash deposit and check balance",
         [](std::int64_t price, std::int64_t when) {
             // Splits the price 40/60 in integer cents: 12345 gives a 4938 cash deposit and a 7407
             // check two hours later. The check takes the remainder, so the two always add up to
             // the price.
             const std::int64_t deposit = price * 4 / 10;
             json check = collect(2, "check", price - deposit, when + 7200);
             check["check"] = {{"companyName", "Hudson Crown Travel"},
                               {"address", "200 Park Ave, New York, NY 10166"}};
             return json::array({collect(1, "cash", deposit, when), check});
         }},
        {"invoice after a deleted cash record",
         [](std::int64_t price, std::int64_t when) {
             // A fixed $50 cash record is marked deleted ten minutes later, then an invoice for
             // the whole price follows fifteen minutes after the cash.
             json cash = collect(1, "cash", 5000, when);
             cash["deleted"] = true;
             cash["deletedAt"] = when + 600;
             cash["deletedBy"] = creator;
             json invoice = collect(2, "invoice", price, when + 900);
             invoice["invoice"] = {{"companyName", "Hudson Crown Travel"},
                                   {"address", "200 Park Ave, New York, NY 10166"},
                                   {"email", "billing@hudsoncrown.example"}};
             return json::array({cash, invoice});
         }},
        {"overpaid: the client is in credit (refund excess)",
         [](std::int64_t price, std::int64_t when) {
             // Full price in cash plus $25 by card half an hour later leaves the client 2500 cents
             // over the price.
             return json::array(
                 {collect(1, "cash", price, when), collect(2, "card", 2500, when + 1800)});
         }},
        {"card deposit, balance due",
         [](std::int64_t price, std::int64_t when) {
             // Only 30% is collected by card: on 10000 cents, 3000 is paid and 7000 stays due.
             return json::array({collect(1, "card", price * 3 / 10, when)});
         }},
    };
    return all;
}

tl::expected<void, std::string> commit(firestore::Engine& engine,
                                       std::vector<firestore::Write> writes) {
    // The writes are committed on the server's behalf; a failure is returned with the engine's
    // message under a payment-examples prefix.
    auto committed = engine.commit(std::move(writes), firestore::Caller::server_side());
    if (!committed) return tl::unexpected("payment examples: " + committed.error().message);
    return {};
}

}  // namespace

tl::expected<SeededPayments, std::string> seed_payments(firestore::Engine& engine,
                                                        const std::string& company_uid,
                                                        std::int64_t now_seconds) {
    SeededPayments seeded;
    for (const auto& card : saved) {
        // Cards of clients missing from the company's data are skipped and not counted in
        // saved_cards.
        if (!r::load_tenant_document(engine, company_uid, "clients", card.client)) continue;
        cards::PaymentMethod method{card.id, card.brand, card.last4, 12, 2034, card.outcome};
        // Each card is committed before the next one's writes are built, in the order of saved, so
        // client-002's visa is saved after its mastercard.
        auto writes = api::payments::save_default_card(engine, company_uid, card.client, method,
                                                       merchant_id, now_seconds);
        TRY(commit(engine, std::move(writes)));
        ++seeded.saved_cards;
    }

    // The lowest-numbered reservations that are not cancelled and have a price, in number order.
    const auto cancelled = r::status_id(engine, "reservation", {"Cancelled", "Canceled"});
    std::vector<json> candidates;
    for (const auto* document : r::reservation_documents(engine, company_uid)) {
        json record = r::plain_record(*document);
        // Reservations are skipped as cancelled only when a cancelled status id was found. Without
        // one, none count as cancelled.
        if (cancelled && r::text_member(record, "reservationStatus") == *cancelled) continue;
        // Prices under 60 and records without a numeric readableId are left out, because the sort
        // below orders by that number.
        if (r::payment_target_price(record) < 60 || !record["readableId"].is_number()) continue;
        candidates.push_back(std::move(record));
    }
    std::sort(candidates.begin(), candidates.end(), [](const json& a, const json& b) {
        return a["readableId"].get<double>() < b["readableId"].get<double>();
    });
    std::vector<firestore::Write> writes;
    // Pairs example i with the i-th lowest-numbered candidate. With fewer candidates than
    // examples, the later examples are not written.
    for (std::size_t i = 0; i < examples().size() && i < candidates.size(); ++i) {
        const json& record = candidates[i];
        // Converts dollars to whole cents, rounded: 123.456 becomes 12346.
        const std::int64_t price = std::llround(r::payment_target_price(record) * 100.0);
        // The first ledger is based two days back and the sixth seven days back; each recipe then
        // adds its own offsets.
        const std::int64_t when = now_seconds - static_cast<std::int64_t>(i + 2) * 86400;
        writes.push_back(api::payments::ledger_write(
            engine, company_uid, record, examples()[i].ledger(price, when), now_seconds));
        seeded.examples.push_back(
            fmt::format("#{} {}", r::readable_text(record), examples()[i].what));
    }
    // All ledgers go in one commit after the cards, and it is attempted even when no reservation
    // qualified.
    TRY(commit(engine, std::move(writes)));
    return seeded;
}

}  // namespace lc::cli
