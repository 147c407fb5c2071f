/*
 * Drives the payment endpoints end to end: each test posts JSON bodies through the company API's
 * route table with a freshly signed token. It then reads the in-memory store to check the ledger
 * entries, the payment status and the count of change notices. The fixture seeds one company with
 * a priced reservation, merchant accounts, a client, a company profile and the three payment
 * statuses, and a second company with a reservation of its own. Helpers build collect, refund and
 * delete bodies and register test cards, so each charge succeeds or fails according to its card.
 * The tests rely on entries keeping their TR positions through deletes and refunds.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "api/reservations/plain_values.hpp"
#include "api/routes.hpp"
#include "api/testing/api_harness.hpp"
#include "firestore/documents.hpp"
#include "http/parse.hpp"
#include "services.hpp"
#include "standins/card_registry.hpp"

namespace lc::api::payments {
namespace {

using nlohmann::json;
namespace cards = standins::cards;

using test_support::Answer;
using test_support::RecordingExchange;

// Company ACME with a reservation priced 100.00, a Stripe merchant account, a client and the
// payment statuses; OTHER is a second company. Requests go through the company API's table.
class PaymentsApiTest : public ::testing::Test {
  protected:
    PaymentsApiTest() {
        // The engine opens over the in-memory database_ and is handed to services_, so the
        // handlers and the test's put and read share one store.
        services_.set_engine(std::shared_ptr<firestore::Engine>(
            firestore::Engine::open(database_, "tovra-local").value()));
        engine_ = &services_.engine();
        for (auto [id, name] :
             {std::pair{"st-paid", "Paid"}, std::pair{"st-part", "Partially paid"},
              std::pair{"st-unpaid", "Unpaid"}}) {
            // The tests expect the reservation's paymentStatus to hold one of these document ids.
            put(std::string("statuses/") + id, {{"type", "payment"}, {"name", name}});
        }
        // m1 is the active Stripe account that the collect bodies name; m-off is inactive, so a
        // card charge through it answers 409.
        put("users/ACME/merchant-accounts/m1", {{"name", "Main Stripe"},
                                                {"gateway", "Stripe"},
                                                {"active", true},
                                                {"public", "pk_test_abc"},
                                                {"supportedCurrencies", {"usd"}}});
        put("users/ACME/merchant-accounts/m-off",
            {{"name", "Old"}, {"gateway", "Stripe"}, {"active", false}});
        put("users/ACME/clients/c1", {{"name", "Ada Client"}});
        put("users/ACME/company-profiles/p1", {{"name", "ACME Limo"}});
        // r1's price of 100 is what collects are measured against: less than 100 collected leaves
        // it partially paid, and 100 makes it paid.
        put("users/ACME/reservations/r1", {{"readableId", 1042},
                                           {"price", 100},
                                           {"client", {{"id", "c1"}}},
                                           {"transactions", json::array()}});
        // Stored under OTHER, so requests signed for the first company cannot reach it.
        put("users/OTHER/reservations/r9",
            {{"readableId", 7}, {"price", 50}, {"transactions", json::array()}});
    }

    Answer call(const std::string& path, json body, const std::string& uid = "ACME") {
        http::Request request;
        request.method = "POST";
        EXPECT_TRUE(http::split_target("/tovra-local/us-central1/api/" + path, request));
        const auto now = auth::system_seconds();
        // The claims are signed with the fixture's key for the token verifier: the uid is the
        // subject, the token expires 600 seconds after issue, and the fixed e-mail is what
        // creator_of records when the body's creator names none.
        const json claims = {{"iss", auth::issuer_for("tovra-local")},
                             {"aud", "tovra-local"},
                             {"sub", uid},
                             {"user_id", uid},
                             {"iat", now},
                             {"auth_time", now},
                             {"exp", now + 600},
                             {"email", "owner@acme.test"}};
        request.headers.emplace_back("Authorization", "Bearer " + key_.sign(claims));
        request.body = body.dump();
        auto exchange = std::make_shared<RecordingExchange>(std::move(request));
        api_.handle(exchange);
        // A handler that sent no response gives an empty Answer; a body that is not JSON parses to
        // a discarded value instead of throwing.
        if (!exchange->response_) return {};
        return {exchange->response_->status,
                json::parse(exchange->response_->body, nullptr, false)};
    }

    void put(const std::string& path, const json& plain) {
        // Seeds documents with server-side writes that bypass the API.
        ASSERT_TRUE(engine_->commit({firestore::set_write(path, firestore::plain_to_fields(plain))},
                                    firestore::Caller::server_side()));
    }
    json read(const std::string& path) const {
        auto document = engine_->get(path);
        // A missing document reads as null; stored fields are turned back into plain JSON.
        return document ? reservations::plain_of_fields(document->fields) : json(nullptr);
    }
    json transactions() const { return read("users/ACME/reservations/r1")["transactions"]; }
    std::string payment_status() const {
        return read("users/ACME/reservations/r1")
            .value("paymentStatus", json(""))
            .get<std::string>();
    }
    // The tests expect one notice per successful ledger change and none for a refused request.
    std::size_t notices() const { return engine_->list("users/ACME/live-api-changes").size(); }

    // `extra` is merged into the transaction and overwrites its keys, so {"type", "stripe"}
    // replaces the method given in type; the body names reservation r1 and merchant m1.
    static json collect(double amount, const std::string& method, json extra = json::object()) {
        json transaction = {{"amount", amount},
                            {"currency", "usd"},
                            {"action", "collect"},
                            {"type", method},
                            {"paymentMethod", method}};
        transaction.update(extra);
        return {{"user", "ACME"},
                {"creator", {{"displayName", "Owner"}, {"role", "company-admin"}}},
                {"resId", "r1"},
                {"transaction", transaction},
                {"merchantId", "m1"},
                {"targetPrice", 100},
                {"sendNotifications", false}};
    }
    Answer pay(double amount, const std::string& method, json extra = json::object()) {
        return call("submit-payment", collect(amount, method, std::move(extra)));
    }
    std::string new_card(std::string_view number) {
        // The number becomes a payment method with expiry and code, which is then registered so
        // collected_entry can find it by id; a rejected number fails the test and returns "",
        // which the charge then refuses.
        auto method = cards::payment_method_for({std::string(number), 12, 2030, "123"}, 2026, 12);
        if (!method) {
            ADD_FAILURE() << number << ": " << method.error().message;
            return "";
        }
        return cards::card_registry(services_).add(*method).id;
    }
    // The default position TR-1 differs from some of the targets, because content decides the
    // match.
    Answer refund(const json& original, double amount, const std::string& position = "TR-1") {
        return call("refund-payment", {{"user", "ACME"},
                                       {"resId", "r1"},
                                       {"type", "credit card"},
                                       {"refundedId", position},
                                       {"refundedTransaction", original},
                                       {"amountToRefund", amount},
                                       {"partial", true}});
    }
    Answer remove(const json& original, const std::string& position) {
        return call("delete-payment", {{"user", "ACME"},
                                       {"resId", "r1"},
                                       {"deletedId", position},
                                       {"deletedTransaction", original}});
    }

    boost::asio::io_context io_;
    http::Router router_{io_.get_executor()};
    // The store lives in memory, so each test starts from the constructor's seed alone.
    store::Database database_ = store::Database::open(":memory:").value();
    auth::SigningKey key_ = auth::SigningKey::generate();
    auth::TokenVerifier verifier_{key_.public_key(), "tovra-local"};
    Logger log_;
    Services services_{router_, database_, verifier_, key_, "tovra-local", "/nonexistent", log_};
    firestore::Engine* engine_ = nullptr;
    // Members are built in declaration order, so api_ must stay after services_ and everything
    // services_ is built from.
    Api api_{services_, all_endpoints()};
};

TEST_F(PaymentsApiTest, CollectsAppendStableEntriesAndFollowThePaymentStatus) {
    // 40 of the price of 100 leaves the reservation partially paid; 25.5 and 34.5 bring the total
    // to 100, so the third collect makes it paid.
    ASSERT_EQ(pay(40, "cash").status, 200);
    EXPECT_EQ(payment_status(), "st-part");
    ASSERT_EQ(pay(25.5, "check", {{"check", {{"companyName", "Ada Co"}, {"routing", "021000021"}}}})
                  .status,
              200);
    auto card = pay(34.5, "credit-card",
                    {{"type", "stripe"}, {"paymentMethodId", new_card("4242424242424242")}});
    ASSERT_EQ(card.status, 200) << card.body;
    EXPECT_EQ(payment_status(), "st-paid");
    // One notice for each successful collect.
    EXPECT_EQ(notices(), 3u);

    const auto list = transactions();
    ASSERT_EQ(list.size(), 3u);
    // Entries are named by position, TR-1, TR-2 and TR-3, in the order collected.
    EXPECT_EQ(list[0]["id"], "TR-1");
    EXPECT_EQ(list[1]["id"], "TR-2");
    EXPECT_EQ(list[1]["check"]["companyName"], "Ada Co");
    EXPECT_EQ(list[2]["id"], "TR-3");
    EXPECT_EQ(list[2]["merchantName"], "Main Stripe");
    EXPECT_EQ(list[2]["card"]["last4"], "4242");
    // For a card charge the callback id equals the transaction id, so find_entry reaches the entry
    // by either name.
    EXPECT_EQ(list[2]["callback"]["id"], list[2]["transactionId"]);
    // The body's creator has no e-mail, so the token's e-mail fills it in.
    EXPECT_EQ(list[2]["creator"]["email"], "owner@acme.test");
    // The time is a Firestore timestamp, not a bare number.
    const auto stored = engine_->get("users/ACME/reservations/r1")->fields;
    EXPECT_TRUE(stored["transactions"]["arrayValue"]["values"][0]["mapValue"]["fields"]["datetime"]
                    .contains("timestampValue"));
}

TEST_F(PaymentsApiTest, CardChargesSucceedOrFailByTheTestCardAndFailuresWriteNothing) {
    struct Case {
        std::string payment_method;
        int status;
        std::string message;
    };
    // Each registered card decides its own outcome; an unknown payment method id and an empty one
    // are refused with 400, each with its own message.
    const std::vector<Case> cases = {
        {new_card("4000000000000002"), 402, "Your card was declined."},
        {new_card("4000000000009995"), 402, "Your card has insufficient funds."},
        {new_card("4000002500003155"), 402, "requires authentication"},
        {"pm_never_created", 400, "enter the card again"},
        {"", 400, "Choose a saved card or enter a new card"},
    };
    for (const auto& c : cases) {
        auto answer = pay(10, "credit-card", {{"paymentMethodId", c.payment_method}});
        EXPECT_EQ(answer.status, c.status) << c.payment_method;
        EXPECT_NE(answer.body.value("message", "").find(c.message), std::string::npos)
            << answer.body;
    }
    // The card is valid, but m-off is inactive, so the request answers 409.
    auto inactive = collect(10, "credit-card", {{"paymentMethodId", new_card("4242424242424242")}});
    inactive["merchantId"] = "m-off";
    EXPECT_EQ(call("submit-payment", inactive).status, 409);
    EXPECT_EQ(pay(0, "cash").status, 400);
    EXPECT_EQ(pay(10, "bitcoin").status, 400);
    // No refused request appended an entry or wrote a notice.
    EXPECT_TRUE(transactions().empty());
    EXPECT_EQ(notices(), 0u);
}

TEST_F(PaymentsApiTest, SavedTestCardsDecideTheChargeAndAreListedWithoutNumbers) {
    const json body = {
        {"targetUserId", "c1"}, {"customerEmail", "ada@client.test"}, {"setAsDefault", true}};
    const auto with_scenario = [&](const char* scenario) {
        json sent = body;
        sent["scenario"] = scenario;
        return sent;
    };
    // The authentication_required card is saved first and visa second, so visa is the newest.
    for (auto scenario : {"authentication_required", "visa"}) {
        auto saved = call("widget/ACME/p1/save-test-payment-method", with_scenario(scenario));
        ASSERT_EQ(saved.status, 200) << saved.body;
    }
    auto listed =
        call("users/admin/client/payment-methods", {{"adminUid", "ACME"}, {"clientUid", "c1"}});
    ASSERT_EQ(listed.status, 200) << listed.body;
    const auto& items = listed.body["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["last4"], "4242");  // the newest is the default, listed first
    EXPECT_EQ(items[0]["default"], true);
    EXPECT_EQ(items[1]["default"], false);
    // The listing must not contain a saved card's full number.
    EXPECT_EQ(listed.body.dump().find("4000002760003184"), std::string::npos);

    // items[1] is the earlier authentication_required card, whose charge answers 402; the default
    // card in items[0] is charged.
    EXPECT_EQ(
        pay(10, "credit-card", {{"paymentMethodId", items[1]["merchantPaymentMethodId"]}}).status,
        402);
    EXPECT_EQ(
        pay(10, "credit-card", {{"paymentMethodId", items[0]["merchantPaymentMethodId"]}}).status,
        200);

    // "gold" is not a known scenario.
    EXPECT_EQ(call("widget/ACME/p1/save-test-payment-method", with_scenario("gold")).status, 400);
    EXPECT_EQ(call("widget/ACME/p1/sync-payment-methods", body).status, 200);
    // The token belongs to the first company but the path names OTHER, so the frame answers 403.
    EXPECT_EQ(call("widget/OTHER/p1/sync-payment-methods", body).status, 403);
    EXPECT_EQ(
        call("users/admin/client/payment-methods", {{"adminUid", "ACME"}, {"clientUid", "nobody"}})
            .status,
        404);
}

TEST_F(PaymentsApiTest, RefundsAreMatchedByContentAndHeldToTheRefundableRemainder) {
    // 20 in cash and 80 by card reach the price of 100.
    ASSERT_EQ(pay(20, "cash").status, 200);
    ASSERT_EQ(pay(80, "credit-card", {{"paymentMethodId", new_card("4242424242424242")}}).status,
              200);
    EXPECT_EQ(payment_status(), "st-paid");
    const json card = transactions()[1];
    // The workspace's position may differ (the form skips deleted entries): content decides.
    auto partial = refund(card, 30, "TR-1");
    ASSERT_EQ(partial.status, 200) << partial.body;
    // The card entry's id matches it as TR-2, although the body said TR-1.
    EXPECT_EQ(partial.body["transaction"]["refundedId"], "TR-2");
    EXPECT_EQ(partial.body["transaction"]["partial"], true);
    // With 30 refunded, 70 is collected, under the price, so the reservation is partially paid.
    EXPECT_EQ(payment_status(), "st-part");
    EXPECT_EQ(transactions()[1]["partiallyRefunded"], true);

    struct Case {
        json original;
        double amount;
        int status;
        std::string message;
    };
    // After the 30.00 refund the card has 50.00 left. 50.01 and 0 are out of range (400), the cash
    // entry is not a card payment (409), and TR-77 matches neither by name nor at position TR-9
    // (404).
    const std::vector<Case> refused = {
        {card, 50.01, 400, "between 0.01 and 50.00 usd"},
        {card, 0, 400, "between 0.01 and 50.00"},
        {transactions()[0], 5, 409, "only card payments are refunded"},
        {{{"id", "TR-77"}, {"amount", 5}}, 5, 404, "not on this reservation"},
    };
    for (const auto& c : refused) {
        // Each refused case sends position TR-9; the entries named in the first three cases are
        // still found by their content.
        auto answer = refund(c.original, c.amount, "TR-9");
        EXPECT_EQ(answer.status, c.status) << c.original;
        EXPECT_NE(answer.body.value("message", "").find(c.message), std::string::npos)
            << answer.body;
    }

    // 50 takes the whole remainder, so the refund is not partial and the card entry becomes
    // refunded, with refunds [30, 50].
    auto full = refund(card, 50, "TR-2");
    ASSERT_EQ(full.status, 200) << full.body;
    EXPECT_EQ(full.body["transaction"]["partial"], false);
    const auto list = transactions();
    EXPECT_EQ(list[1]["refunded"], true);
    EXPECT_EQ(list[1]["refunds"], json({30.0, 50.0}));
    // Two collects and two refund entries.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(payment_status(), "st-part");  // the cash payment remains
    // Nothing is left to refund, so one more cent is refused with 409.
    EXPECT_EQ(refund(card, 1, "TR-2").status, 409);
}

TEST_F(PaymentsApiTest, OnlyUnrefundedManualCollectsAreDeletedAndStayInTheirPlace) {
    // 100 in cash, 10 by card and 5 by invoice pass the price, so the reservation is paid.
    ASSERT_EQ(pay(100, "cash").status, 200);
    ASSERT_EQ(pay(10, "credit-card", {{"paymentMethodId", new_card("4242424242424242")}}).status,
              200);
    ASSERT_EQ(pay(5, "invoice").status, 200);
    EXPECT_EQ(payment_status(), "st-paid");
    auto list = transactions();

    EXPECT_EQ(remove(list[1], "TR-2").status, 409);  // a card payment is refunded, not deleted
    auto deleted = remove(list[0], "TR-1");
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    // Once the 100.00 cash collect is deleted, with 15.00 left, the test expects partially paid.
    EXPECT_EQ(payment_status(), "st-part");
    EXPECT_EQ(remove(list[0], "TR-1").status, 409);  // already deleted

    list = transactions();
    // The deleted entry stays in the list, so TR-3 keeps its position.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["deleted"], true);
    EXPECT_EQ(list[2]["id"], "TR-3");
    // A later entry keeps counting every position, deleted ones included.
    ASSERT_EQ(pay(1, "cash").status, 200);
    EXPECT_EQ(transactions()[3]["id"], "TR-4");

    // Index 2 is the invoice TR-3, copied before the refund entry is appended.
    json refunded = transactions()[2];
    ASSERT_EQ(refund(transactions()[1], 10, "TR-2").status, 200);
    // The card entry still answers 409: it is not a manual payment, and that check runs before the
    // refunds check.
    EXPECT_EQ(remove(transactions()[1], "TR-2").status, 409);
    // The invoice is found by its id TR-3 and, having no refunds, is deleted.
    EXPECT_EQ(remove(refunded, "TR-3").status, 200);
}

TEST_F(PaymentsApiTest, AnotherCompanysReservationAndCardNumbersInTextAreRefused) {
    auto other = collect(10, "cash");
    other["resId"] = "r9";
    // r9 belongs to OTHER, so under the first company's token it is not found.
    EXPECT_EQ(call("submit-payment", other).status, 404);
    // Signed as OTHER while the body names the first company, the request gets 403, and OTHER's
    // ledger stays empty.
    EXPECT_EQ(call("submit-payment", collect(10, "cash"), "OTHER").status, 403);
    EXPECT_TRUE(read("users/OTHER/reservations/r9")["transactions"].empty());

    struct Case {
        json extra;
        int status;
    };
    // Numbers written with spaces or dashes are caught too, inside nested objects and lists.
    const std::vector<Case> cases = {
        {{{"note", "card 4242 4242 4242 4242 exp 12/30"}}, 400},
        {{{"check", {{"account", "4000-0000-0000-0002"}}}}, 400},
        {{{"cards", {"x", "378282246310005"}}}, 400},
        {{{"note", "4242424242424241"}}, 200},    // fails the Luhn check
        {{{"reference", 1765843200000}}, 200},    // a number, never a card number
        {{{"note", "ride 1234567890123"}}, 200},  // does not start like a card
    };
    for (const auto& c : cases) {
        auto answer = pay(1, "cash", c.extra);
        EXPECT_EQ(answer.status, c.status) << c.extra;
        if (c.status == 400) {
            EXPECT_NE(answer.body.value("message", "").find("holds a card number"),
                      std::string::npos);
            // The refusal never echoes the number back.
            EXPECT_EQ(answer.body.dump().find("4242 4242"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace lc::api::payments
