/*
 * Drives the reservation endpoints end to end through the API harness. Each test seeds global
 * statuses and two companies' profiles, then calls as either company with that company's token.
 * The tests cover per-company numbering and client creation, the notice each write leaves,
 * cancellation checks, a declined card stopping a save, deletion blocked by payments, isolation
 * between companies, and sent notifications. Every test expects its first reservation to be number
 * 1001, so each starts from the SetUp seed alone.
 */
#include "api/reservations/endpoints.hpp"

#include <gtest/gtest.h>

#include <set>

#include "api/reservations/plain_values.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/testing/api_harness.hpp"
#include "auth/accounts.hpp"
#include "firestore/documents.hpp"
#include "http/parse.hpp"
#include "services.hpp"
#include "standins/card_registry.hpp"

namespace lc::api::reservations {
namespace {

using nlohmann::json;
using test_support::Answer;

// A shallow merge: each member of changes replaces the whole top-level member of base, so a nested
// object such as companyProfile is swapped, not merged.
json with(json base, const json& changes) {
    base.update(changes);
    return base;
}

// The reservation endpoints over a real document engine and SQLite store, called in process
// with signed ID tokens of two companies.
class ReservationApiTest : public test_support::ApiHarness {
  protected:
    ReservationApiTest() : ApiHarness(endpoints()) {}

    void SetUp() override {
        // The two Unassigned statuses differ only by type, and the create test expects
        // driverStatus to be st-unassigned, the driver one. The cancellation test expects
        // st-cancelled even though its stored name is padded with spaces.
        std::vector<std::pair<std::string, json>> documents = {
            {"statuses/st-confirmed", {{"name", "Confirmed"}, {"type", "reservation"}}},
            {"statuses/st-cancelled", {{"name", " cancelled "}, {"type", "reservation"}}},
            {"statuses/st-quoted", {{"name", "Quoted"}, {"type", "reservation"}}},
            {"statuses/st-unassigned", {{"name", "Unassigned"}, {"type", "driver"}}},
            {"statuses/st-trip-unassigned", {{"name", "Unassigned"}, {"type", "trip"}}},
            {"statuses/st-paid", {{"name", "Paid"}, {"type", "payment"}}},
            {"statuses/st-partly", {{"name", "Partially paid"}, {"type", "payment"}}},
            {"users/UID1/company-profiles/p1",
             {{"name", "Tovra Demo Limousine"}, {"mailList", "dispatch@tovra.local"}}},
            {"users/UID2/company-profiles/q1", {{"name", "Other Cars"}}},
        };
        seed(documents);
    }

    Answer call(const std::string& method, const std::string& path, const std::string& uid,
                const json& body = nullptr) {
        // The call is signed as uid, which may differ from the account that the path or body
        // names; the isolation test relies on that.
        return send(api_request(method, path, body), uid);
    }

    // A complete trip for UID1's profile p1. The price is repeated in rateData.price, price and
    // generatedPrice.
    static json trip(double price = 100) {
        return {
            {"companyProfile",
             {{"id", "p1"},
              {"name", "Tovra Demo Limousine"},
              {"mailList", "dispatch@tovra.local"}}},
            {"companyProfileId", "p1"},
            {"day", 1'900'000'000},
            {"pu", {{"formatted_address", "JFK Terminal 4, Queens, NY"}}},
            {"do", {{"formatted_address", "768 5th Ave, New York, NY"}}},
            {"vehicleTypeId", "sedan"},
            {"reservationStatus", "st-confirmed"},
            {"client", {{"id", "c1"}, {"name", "Olivia Bennett"}, {"email", "olivia@example.com"}}},
            {"passengers",
             {{{"id", "x1"},
               {"firstName", "Olivia"},
               {"lastName", "Bennett"},
               {"email", "olivia@example.com"}}}},
            {"passenger", {{"id", "x1"}, {"qty", 1}}},
            {"autoRate", true},
            {"rateData", {{"price", price}}},
            {"price", price},
            {"generatedPrice", price}};
    }

    json create(const json& body, const std::string& uid = "UID1") {
        json sent = body;
        // The body names the caller's own account as user. A non-200 answer records a test
        // failure, but its body is still returned.
        sent["user"] = uid;
        auto answer = call("POST", "reservation/create", uid, sent);
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    }

    // Each plain document carries its id under "id", which paths relies on.
    std::vector<json> documents(const std::string& collection) {
        return load_collection(*engine_, collection);
    }

    // Full paths are built so that the notice sets before and after a step can be compared
    // directly.
    std::set<std::string> paths(const std::string& collection) {
        std::set<std::string> out;
        for (const auto& document : documents(collection))
            out.insert(collection + "/" + document["id"].get<std::string>());
        return out;
    }
};

TEST_F(ReservationApiTest, CreateNumbersEachCompanyInTurnAndCreatesASentClientWithItsPassengers) {
    // Numbers are counted per company: UID1 gets 1001 and then 1002, while UID2's first
    // reservation is 1001 again.
    EXPECT_EQ(create({{"reservation", trip()}})["readableId"], 1001);
    EXPECT_EQ(create({{"reservation", trip()}})["readableId"], 1002);
    EXPECT_EQ(create({{"reservation", with(trip(), {{"companyProfile", {{"id", "q1"}}},
                                                    {"companyProfileId", "q1"}})}},
                     "UID2")["readableId"],
              1001);

    // A client marked new, with its own passengers list. The create must store this client under
    // UID1's clients, give its passenger a document id, and drop the new flag from the stored
    // copy.
    json fresh = trip();
    fresh["client"] = {{"type", "individual"},
                       {"firstName", "Marcus"},
                       {"lastName", "Hale"},
                       {"email", "marcus@example.com"},
                       {"phone", "+1 212 555 0102"},
                       {"new", true},
                       {"passengers",
                        {{{"key", "k1"},
                          {"firstName", "Marcus"},
                          {"lastName", "Hale"},
                          {"email", "marcus@example.com"}}}}};
    fresh["passengers"] = {
        {{"firstName", "Marcus"}, {"lastName", "Hale"}, {"email", "marcus@example.com"}}};
    // The null passenger id must be replaced by the id of the passenger that the create made.
    fresh["passenger"] = {{"id", nullptr}, {"qty", 1}};
    auto answer = create({{"reservation", fresh}});
    const json& stored = answer["reservation"];
    EXPECT_EQ(stored["readableId"], 1003);
    EXPECT_EQ(stored["userReservationTenantUid"], "UID1");
    EXPECT_EQ(stored["driverStatus"], "st-unassigned");
    EXPECT_FALSE(stored["client"].contains("new"));
    // The client's stored name joins its first and last names with a space.
    const std::string client_id = stored["client"]["id"];
    EXPECT_EQ(plain_of_fields(engine_->find("users/UID1/clients/" + client_id)->fields)["name"],
              "Marcus Hale");
    auto passengers = documents("users/UID1/clients/" + client_id + "/passengers");
    ASSERT_EQ(passengers.size(), 1u);
    const std::string passenger_id = passengers[0]["id"];
    EXPECT_EQ(stored["passengers"][0]["id"], passenger_id);
    EXPECT_EQ(stored["passenger"]["id"], passenger_id);
    // Stored times are timestamps; answers carry them as Unix seconds.
    auto document = engine_->find("users/UID1/reservations/" + answer["id"].get<std::string>());
    ASSERT_NE(document, nullptr);
    // The stored document holds a timestampValue, while the answer gives the same time as an
    // integer.
    EXPECT_TRUE(document->fields["createdAt"].contains("timestampValue"));
    EXPECT_TRUE(stored["createdAt"].is_number_integer());

    // pageSize 2 with readableId descending returns 1003 and then 1002, and totalResults still
    // counts all three.
    auto listed =
        call("GET",
             "reservations/"
             "filter?user=UID1&resOwnerUid=UID1&page=1&pageSize=2&sort=readableId&sortOrder=desc",
             "UID1");
    ASSERT_EQ(listed.status, 200) << listed.body.dump();
    EXPECT_EQ(listed.body["totalResults"], 3);
    ASSERT_EQ(listed.body["results"].size(), 2u);
    EXPECT_EQ(listed.body["results"][0]["readableId"], 1003);
    EXPECT_EQ(listed.body["results"][0]["id"], answer["id"]);
    // The search text is padded and upper-case, yet it must match only the reservation with the
    // new client.
    auto searched = call("GET", "reservations/filter?user=UID1&search=%20MARCUS%20", "UID1");
    ASSERT_EQ(searched.status, 200) << searched.body.dump();
    EXPECT_EQ(searched.body["totalResults"], 1);
    EXPECT_EQ(searched.body["results"][0]["rateData"]["price"],
              100);  // whole records, not the filtered members
}

// Job logs hold the driver application's trip events only; the company API's writes leave a
// live-change notice and no job-log entry.
TEST_F(ReservationApiTest, EveryWriteLeavesALiveChangeNoticeAndNoJobLogEntry) {
    // Notices are compared as path sets before and after each step, so every step must add exactly
    // one new notice while the job logs stay empty.
    const std::string notices = "users/UID1/live-api-changes";
    auto created_before = paths(notices);
    auto created = create({{"reservation", trip()}});
    const std::string id = created["id"];
    const std::string logs = "users/UID1/reservations/" + id + "/job-logs";

    struct Step {
        std::string name, method, path;
        json body;
    };
    // The steps run in order on one reservation, and delete comes last because the reservation is
    // gone after it.
    const std::vector<Step> steps = {
        {"update",
         "PATCH",
         "reservation/update/" + id,
         {{"userReservationTenantUid", "UID1"},
          {"reservation", with(trip(), {{"notesForAll", "Call on arrival"}})},
          {"sendNotifications", false}}},
        {"cancel", "PATCH", "widget/UID1/p1/c1/reservations/" + id + "/cancel", nullptr},
        {"delete", "DELETE", "reservations/" + id, {{"userReservationTenantUid", "UID1"}}},
    };
    // The create itself.
    auto after_create = paths(notices);
    ASSERT_EQ(after_create.size(), created_before.size() + 1);
    EXPECT_TRUE(documents(logs).empty());
    auto before = after_create;
    for (const auto& step : steps) {
        auto answer = call(step.method, step.path, "UID1", step.body);
        ASSERT_EQ(answer.status, 200) << step.name << " " << answer.body.dump();
        auto after = paths(notices);
        std::vector<std::string> added;
        for (const auto& path : after) {
            if (!before.count(path)) added.push_back(path);
        }
        ASSERT_EQ(added.size(), 1u) << step.name;
        auto notice = engine_->find(added[0]);
        // The whole notice is compared, with createdAt copied from the notice itself, so any extra
        // member fails the test. readableId stays 1001 even in the delete's notice.
        EXPECT_EQ(plain_of_fields(notice->fields),
                  (json{{"reservationId", id},
                        {"readableId", 1001},
                        {"scope", "reservation"},
                        {"createdAt", plain_of_value(notice->fields["createdAt"])}}))
            << step.name;
        EXPECT_TRUE(notice->fields["createdAt"].contains("timestampValue")) << step.name;
        EXPECT_TRUE(documents(logs).empty()) << step.name;
        before = after;
    }
    // The final delete removed the reservation document itself.
    EXPECT_EQ(engine_->find("users/UID1/reservations/" + id), nullptr);
    EXPECT_TRUE(documents(logs).empty());
}

TEST_F(ReservationApiTest, CancellationSetsTheCancelledStatusOnlyForTheNamedProfileAndClient) {
    const std::string id = create({{"reservation", trip()}})["id"];
    struct Case {
        std::string path;
        int status;
        std::string message;
    };
    // Each wrong path is tried before the real cancel. An owner uid other than the caller gives
    // 403, a profile or client the reservation lacks gives 409, and an unknown id gives 404.
    for (const auto& [path, status, message] : std::vector<Case>{
             {"widget/UID2/p1/c1/reservations/" + id + "/cancel", 403,
              "\"ownerUid\" names another account than the one signed in"},
             {"widget/UID1/q1/c1/reservations/" + id + "/cancel", 409,
              "Reservation #1001 does not belong to that company profile"},
             {"widget/UID1/p1/c9/reservations/" + id + "/cancel", 409,
              "Reservation #1001 does not belong to that client"},
             {"widget/UID1/p1/c1/reservations/missing/cancel", 404,
              "This reservation no longer exists or is unavailable to this company."},
         }) {
        auto answer = call("PATCH", path, "UID1");
        EXPECT_EQ(answer.status, status) << path;
        EXPECT_EQ(answer.body["message"], message) << path;
    }
    // Only after every refusal does the correct path cancel. The stored record must then hold
    // st-cancelled, which shows that no refusal had already changed it.
    auto answer = call("PATCH", "widget/UID1/p1/c1/reservations/" + id + "/cancel", "UID1");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["reservationStatus"], "st-cancelled");
    EXPECT_EQ(plain_of_fields(
                  engine_->find("users/UID1/reservations/" + id)->fields)["reservationStatus"],
              "st-cancelled");
}

// "Save & collect" charges the card like any other collection: a refused card stops the save.
TEST_F(ReservationApiTest, ACollectionTheCardRefusesSavesNothing) {
    // UID1 gets an active merchant account, which the collection below names as m1.
    seed({{"users/UID1/merchant-accounts/m1",
           {{"name", "Main Stripe"}, {"gateway", "Stripe"}, {"active", true}}}});
    namespace cards = standins::cards;
    // A card payment method that the test expects the registry to decline with 402. Its registry
    // id is what the transaction names.
    const auto declined = cards::payment_method_for({"4000000000000002", 12, 2030, "123"}, 2026, 12);
    ASSERT_TRUE(declined);
    const std::string method = cards::card_registry(services_).add(*declined).id;
    // Counted before the call, so a refused collection must leave the same number of reservations.
    const std::size_t stored = documents("users/UID1/reservations").size();

    auto answer = call("POST", "reservation/create", "UID1",
                       {{"reservation", trip(100)},
                        {"collect", true},
                        {"paymentData", {{"collect", true}, {"merchantAccount", "m1"}}},
                        {"transaction",
                         {{"action", "collect"},
                          {"amount", 100},
                          {"currency", "USD"},
                          {"type", "stripe"},
                          {"paymentMethod", "credit-card"},
                          {"paymentMethodId", method}}}});
    EXPECT_EQ(answer.status, 402) << answer.body.dump();
    EXPECT_EQ(answer.body["message"], "Your card was declined.");
    // The 402 arrives before anything is written, so no reservation is added.
    EXPECT_EQ(documents("users/UID1/reservations").size(), stored);
}

TEST_F(ReservationApiTest, DeletionIsRefusedWhileAnyPaymentStands) {
    // A cash collection against a trip priced 100: an amount of 100 pays it in full and 40 only in
    // part.
    auto collected = [&](double amount) {
        return json{{"reservation", trip(100)},
                    {"collect", true},
                    {"paymentData",
                     {{"collect", true}, {"merchantAccount", "m1"}, {"paymentMethod", "cash"}}},
                    {"transaction",
                     {{"action", "collect"},
                      {"amount", amount},
                      {"currency", "USD"},
                      {"type", "cash"},
                      {"paymentMethod", "cash"}}}};
    };
    auto paid = create(collected(100));
    EXPECT_EQ(paid["reservation"]["paymentStatus"], "st-paid");
    auto partly = create(collected(40));
    EXPECT_EQ(partly["reservation"]["paymentStatus"], "st-partly");

    // A payment refunded in full no longer stands in the way.
    auto refunded = create({{"reservation", trip(100)}});
    // The third reservation gets a collect of 100 and a refund of 100 pointing at it, both written
    // straight to the store, so the delete endpoint sees a payment that was refunded in full.
    json record = refunded["reservation"];
    record["transactions"] = {
        {{"id", "t1"}, {"action", "collect"}, {"amount", 100}, {"status", "SUCCESS"}},
        {{"id", "t2"},
         {"action", "refund"},
         {"amount", 100},
         {"refundedId", "t1"},
         {"status", "SUCCESS"}}};
    ASSERT_TRUE(engine_->commit(
        {firestore::set_write("users/UID1/reservations/" + record["id"].get<std::string>(),
                              firestore::plain_to_fields(record))},
        firestore::Caller::server_side()));

    struct Case {
        json created;
        int status;
        std::string message;
    };
    // The paid and partly paid reservations are refused with 409 and the message names each
    // readable number. The refunded one is deleted.
    for (const auto& [created, status, message] : std::vector<Case>{
             {paid, 409,
              "Reservation #1001 is paid or partially paid and cannot be deleted. Refund its "
              "payments or cancel it instead."},
             {partly, 409,
              "Reservation #1002 is paid or partially paid and cannot be deleted. Refund its "
              "payments or cancel it instead."},
             {refunded, 200, ""},
         }) {
        const std::string id = created["id"];
        auto answer =
            call("DELETE", "reservations/" + id, "UID1", {{"userReservationTenantUid", "UID1"}});
        EXPECT_EQ(answer.status, status) << answer.body.dump();
        if (status != 200) EXPECT_EQ(answer.body["message"], message);
        // The document must still exist exactly when the deletion was refused.
        EXPECT_EQ(engine_->find("users/UID1/reservations/" + id) != nullptr, status != 200) << id;
    }
}

TEST_F(ReservationApiTest, AnotherCompanyNeitherSeesNorChangesTheReservations) {
    const std::string id = create({{"reservation", trip()}})["id"];
    // UID2 listing its own reservations sees none of UID1's.
    auto listed = call("GET", "reservations/filter?user=UID2&resOwnerUid=UID2", "UID2");
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(listed.body["totalResults"], 0);
    struct Case {
        std::string method, path;
        json body;
        int status;
    };
    // Each request is made as UID2. Naming UID1 in the path or as the tenant gives 403. Reaching
    // UID1's reservation by id alone gives 404, as if it did not exist. Creating with UID1's
    // profile gives 400.
    for (const auto& [method, path, body, status] : std::vector<Case>{
             {"GET", "reservations/filter?user=UID1&resOwnerUid=UID1", nullptr, 403},
             {"PATCH", "reservation/update/" + id, {{"reservation", trip()}}, 404},
             {"PATCH",
              "reservation/update/" + id,
              {{"userReservationTenantUid", "UID1"}, {"reservation", trip()}},
              403},
             {"POST",
              "reservation/update/preview",
              {{"reservationId", id}, {"reservation", trip()}},
              404},
             {"PATCH", "widget/UID2/p1/c1/reservations/" + id + "/cancel", nullptr, 404},
             {"DELETE", "reservations/" + id, {{"userReservationTenantUid", "UID2"}}, 404},
             {"GET", "reservations/" + id + "/mails", nullptr, 404},
             {"GET", "reservations/" + id + "/email-notifications", nullptr, 404},
             {"POST",
              "reservations/" + id + "/email-notifications/send",
              {{"type", "confirmation"}},
              404},
             {"GET", "active-merchant-accounts/UID1", nullptr, 403},
             // Its own reservation may not borrow the other company's profile.
             {"POST", "reservation/create", {{"reservation", trip()}}, 400},
         }) {
        auto answer = call(method, path, "UID2", body);
        EXPECT_EQ(answer.status, status) << method << " " << path << " " << answer.body.dump();
        // Every refusal must carry a message, and afterwards the stored status is still confirmed.
        EXPECT_TRUE(answer.body["message"].is_string()) << method << " " << path;
    }
    auto stored = plain_of_fields(engine_->find("users/UID1/reservations/" + id)->fields);
    EXPECT_EQ(stored["reservationStatus"], "st-confirmed");
}

TEST_F(ReservationApiTest, SentNotificationsReachTheMailLogAndTheLocalOutbox) {
    const std::string id = create({{"reservation", trip()}})["id"];
    const std::string base = "reservations/" + id + "/email-notifications";
    // The available flags follow what was collected: a confirmation can be sent, but a receipt
    // cannot yet.
    auto actions = call("GET", base + "?userReservationTenantUid=UID1", "UID1");
    ASSERT_EQ(actions.status, 200);
    for (const auto& action : actions.body["actions"]) {
        if (action["key"] == "confirmation") EXPECT_EQ(action["available"], true);
        if (action["key"] == "receipt") EXPECT_EQ(action["available"], false);
    }
    auto preview = call("POST", base + "/preview", "UID1",
                        {{"userReservationTenantUid", "UID1"},
                         {"type", "confirmation"},
                         {"note", "<b>Gate 4</b>"}});
    ASSERT_EQ(preview.status, 200) << preview.body.dump();
    std::set<std::string> keys;
    for (const auto& mail : preview.body["mails"]) {
        keys.insert(mail["recipientKey"]);
        // The note's markup must appear HTML-escaped in every previewed mail.
        EXPECT_NE(mail["html"].get<std::string>().find("&lt;b&gt;Gate 4&lt;/b&gt;"),
                  std::string::npos);
    }
    EXPECT_EQ(keys, (std::set<std::string>{"passenger",
                                           "owner"}));  // the client shares the passenger's address

    struct Case {
        json body;
        int status;
    };
    // Each of these sends is refused. A receipt before any collection gives 409. An unknown type,
    // a recipient key that is not offered, a malformed extra address or a 1001-character note each
    // give 400.
    for (const auto& [body, status] : std::vector<Case>{
             {{{"type", "receipt"}, {"selectedRecipientKeys", {"passenger"}}},
              409},  // nothing collected yet
             {{{"type", "teleport"}}, 400},
             {{{"type", "confirmation"}, {"selectedRecipientKeys", {"driver"}}}, 400},
             {{{"type", "confirmation"}, {"additionalEmail", "not an address"}}, 400},
             {{{"type", "confirmation"}, {"note", std::string(1001, 'x')}}, 400},
         }) {
        EXPECT_EQ(call("POST", base + "/send", "UID1", body).status, status) << body.dump();
    }
    // The two chosen recipients plus the trimmed extra address make three queued mails. The extra
    // one uses the passenger's template.
    auto sent = call("POST", base + "/send", "UID1",
                     {{"type", "confirmation"},
                      {"selectedRecipientKeys", {"passenger", "owner"}},
                      {"additionalEmail", " assistant@example.com "},
                      {"additionalTemplateRecipientKey", "passenger"}});
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    EXPECT_EQ(sent.body["queuedCount"], 3);
    // Sending mails leaves no job-log entry either.
    EXPECT_TRUE(documents("users/UID1/reservations/" + id + "/job-logs").empty());

    auto mails = call("GET", "reservations/" + id + "/mails", "UID1");
    ASSERT_EQ(mails.status, 200);
    ASSERT_EQ(mails.body["mails"].size(), 3u);
    EXPECT_EQ(mails.body["mails"][0]["to"], "assistant@example.com");  // newest first
    EXPECT_EQ(mails.body["mails"][0]["subject"], "Reservation #1001 confirmed");
    EXPECT_EQ(mails.body["mails"][0]["delivery"]["state"], "SUCCESS");
    // The same three mails must reach the local account outbox, the first with the confirmation
    // kind, addressed to the passenger.
    auto outbox = auth::Accounts::open(database_, nullptr, "tovra-local")->outbox().value();
    ASSERT_EQ(outbox.size(), 3u);
    EXPECT_EQ(outbox[0].kind, "RESERVATION_CONFIRMATION");
    EXPECT_EQ(outbox[0].email, "olivia@example.com");
}

}  // namespace
}  // namespace lc::api::reservations
