/*
 * Checks that the company seed writes every kind of resource the workspace reads, in the shapes it
 * expects. The fixture writes the global vehicle and job types, creates an admin account and runs
 * seed_company for it against a database of its own. Each test then reads collections under that
 * admin's user document as plain JSON. Some tests write status documents and run seed_reservations
 * or seed_payments on top, so those seeders run after the company's records already exist.
 */
#include "cli/seed_company.hpp"

#include <gtest/gtest.h>

#include <set>

#include "api/reservations/plain_values.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "cli/maintenance.hpp"
#include "cli/seed_payments.hpp"
#include "cli/seed_reservations.hpp"

namespace lc::cli {
namespace {

using nlohmann::json;

class SeedCompanyTest : public ::testing::Test {
  protected:
    // Every test starts from this state. A fatal assertion here stops SetUp, and gtest then skips
    // the test body.
    void SetUp() override {
        // The global lists the company's records point at, as the reference seed writes them.
        ASSERT_TRUE(write_documents(
            *engine_, {{"vehicle-types/g-sedan", {{"name", "Sedan"}}},
                       {"vehicle-types/g-suv", {{"name", "SUV"}}},
                       {"job-types/j-from", {{"name", "From airport"}, {"type", "Transfer"}}},
                       {"job-types/j-hourly", {{"name", "Hourly"}, {"type", "Hourly"}}}}));
        // The admin's uid is the company uid, so every company record lives under users/<uid>/.
        auto admin = accounts_.create("admin@tovra.local", "a-long-password", "Admin", true,
                                      {{"role", "company-admin"}});
        ASSERT_TRUE(admin);
        uid_ = admin->uid;
        ASSERT_TRUE(seed_company(*engine_, accounts_, uid_)) << "seeding failed";
    }
    // Turns stored fields into plain JSON, one entry per document, in the order the engine lists
    // them. Tests that index the result, such as profiles[0] or vehicle_types[0], rely on that
    // order.
    std::vector<json> list(const std::string& collection) const {
        std::vector<json> out;
        for (const auto& document : engine_->list("users/" + uid_ + "/" + collection)) {
            out.push_back(api::resources::plain_of_fields(document.fields));
        }
        return out;
    }

    // Members initialise in declaration order, so the database is open before the engine and the
    // accounts open on it. Each value() throws if opening fails.
    store::Database database_ = store::Database::open(":memory:").value();
    std::unique_ptr<firestore::Engine> engine_ =
        firestore::Engine::open(database_, "tovra-local").value();
    auth::Accounts accounts_ = auth::Accounts::open(database_, nullptr, "tovra-local").value();
    std::string uid_;
};

TEST_F(SeedCompanyTest, TheDemoCompanyHasEveryKindOfResourceWithTheShapesTheWorkspaceReads) {
    const auto profiles = list("company-profiles");
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0]["timeZone"], "America/New_York");
    EXPECT_EQ(profiles[0]["commerce"]["currency"], "USD");
    EXPECT_EQ(profiles[1]["commerce"]["currency"], "CAD");
    for (const auto& profile : profiles) EXPECT_EQ(profile["ownerUserId"], uid_);
    const auto areas = list("company-profiles/cp-hudson-crown/areas");
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(areas[0]["paths"].is_object());
    // An area's paths is an object keyed by ring index as text. Ring "0" needs at least three
    // points to enclose anything.
    EXPECT_GE(areas[0]["paths"]["0"].size(), 3u);

    const auto vehicle_types = list("vehicle-types");
    ASSERT_GE(vehicle_types.size(), 3u);
    for (const auto& type : vehicle_types) {
        const auto& rates = type["rates"];
        // Every rate model has twelve hourly entries. Its last distance band is flagged remaining,
        // so no distance falls past the table.
        EXPECT_EQ(rates["hourly"].size(), 12u) << type["type"];
        EXPECT_TRUE(rates["distance"].back()["remaining"].get<bool>()) << type["type"];
        EXPECT_TRUE(rates["miniumRate"].is_number() && rates["base"]["price"].is_number())
            << type["type"];
        for (const char* extra : {"childSeat", "accessible", "meetAndGreet", "petFriendly"}) {
            EXPECT_TRUE(rates["extras"][extra].contains("enabled")) << extra;
        }
    }
    // Ties the company's types back to the global list written in SetUp.
    EXPECT_EQ(vehicle_types[0]["base"], "g-sedan");

    for (const auto& fence : list("geofences")) {
        EXPECT_TRUE(fence["path"].is_array() && fence["path"][0].contains("lat")) << fence["code"];
        // A fence stores its points twice, as the flat path and as the points of the first entry
        // in paths, and the two must be identical.
        EXPECT_EQ(fence["paths"][0]["points"], fence["path"]) << fence["code"];
    }
    EXPECT_GE(list("geofences").size(), 5u);
    for (const auto& vehicle : list("fleet")) {
        EXPECT_EQ(vehicle["documents"].size(), 5u);
        EXPECT_FALSE(vehicle["mainInfo"]["plate"].get<std::string>().empty());
    }
    for (const char* collection :
         {"service-types", "add-ons", "taxes", "bonuses", "overrides", "communities"}) {
        EXPECT_FALSE(list(collection).empty()) << collection;
    }
    // Merchant accounts are stored without a secret field.
    for (const auto& merchant : list("merchant-accounts"))
        EXPECT_FALSE(merchant.contains("secret"));

    const auto clients = list("clients");
    EXPECT_GE(clients.size(), 60u);
    // Passengers are a subcollection of each client document, and the first client has exactly
    // one.
    EXPECT_EQ(engine_->list("users/" + uid_ + "/clients/client-001/passengers").size(), 1u);

    int drivers = 0, dispatchers = 0;
    // Any role other than driver counts as a dispatcher. Each linked user also needs an auth
    // account whose role claim matches and a user document of its own.
    for (const auto& linked : list("linked-users")) {
        (linked["role"] == "driver" ? drivers : dispatchers) += 1;
        auto account = accounts_.find_by_uid(linked["uid"].get<std::string>());
        // Both the lookup and the found account must be present before the claims are read.
        ASSERT_TRUE(account && *account) << linked["uid"];
        EXPECT_EQ((*account)->custom_claims["role"], linked["role"]);
        EXPECT_TRUE(engine_->find("users/" + linked["uid"].get<std::string>()) != nullptr);
    }
    EXPECT_GE(drivers, 3);
    EXPECT_GE(dispatchers, 1);
}

// A driver community offers the drivers with a vehicle of one of its types: both sides name
// the marketplace's vehicle types.
TEST_F(SeedCompanyTest, DriverCommunitiesAndPartnerVehiclesShareTheGlobalVehicleTypes) {
    // Joins each linked user's fleet base ids into one comma-terminated string per email. One
    // sedan gives "g-sedan,", and two vehicles would give "g-sedan,g-suv,".
    std::map<std::string, std::string> base_by_email;
    for (const auto& linked : list("linked-users")) {
        for (const auto& vehicle : linked.value("fleet", json::array()))
            base_by_email[linked["email"]] += vehicle.value("base", "") + ",";
    }
    EXPECT_EQ(base_by_email["marcus.bell@drivers.tovra.local"], "g-sedan,");
    EXPECT_EQ(base_by_email["elena.ruiz@drivers.tovra.local"], "g-suv,");
    for (const auto& community : list("communities")) {
        if (community["name"] == "Airport specialists")
            EXPECT_EQ(community["vehicleType"], json::array({"g-sedan", "g-suv"}));
    }
}

// The demo reservations cover every dispatch state, with offer documents in step with the
// embedded lists, TLC trips, and the fixture's flights including a diverted and a cancelled one.
TEST_F(SeedCompanyTest, ReservationsShowEveryDispatchStateAndFlightKind) {
    // seed_reservations points reservations at these status ids, so they are written first. The
    // "d-" statuses have type driver. The single trip status lets the loop check that no
    // reservation picks a status of the wrong type.
    std::vector<std::pair<std::string, json>> statuses;
    for (const char* name :
         {"Unassigned", "Offered", "Accepted", "Pre assigned", "Assigned", "Taken"})
        statuses.emplace_back(std::string("statuses/d-") + name,
                              json{{"name", name}, {"type", "driver"}});
    statuses.emplace_back("statuses/t-unassigned", json{{"name", "Unassigned"}, {"type", "trip"}});
    ASSERT_TRUE(write_documents(*engine_, statuses));
    ASSERT_TRUE(seed_reservations(database_, *engine_, uid_, 1'797'000'000));

    std::set<std::string> states;
    bool diverted = false, cancelled_flight = false, tlc = false, tlc_assigned = false;
    for (const auto& document : engine_->list("users/" + uid_ + "/reservations")) {
        const json reservation = api::resources::plain_of_fields(document.fields);
        const std::string status = reservation.value("driverStatus", "");
        // Drops the two-character prefix, so "d-Offered" becomes "Offered". The checks below
        // override it in order: exactly one accepted offer gives Accepted, a direct assignment
        // gives Direct, and a flash assignment gives Flash, with the last match winning.
        std::string state = status.size() > 2 ? status.substr(2) : status;
        if (reservation.value("acceptedOffers", 0) == 1) state = "Accepted";
        if (reservation.value("directAssignment", false) == true) state = "Direct";
        if (reservation.contains("flashAssignment")) state = "Flash";
        states.insert(state);
        const auto offers = engine_->list(document.path + "/offers");
        // The offers subcollection must hold as many documents as the embedded offers array.
        EXPECT_EQ(offers.size(), reservation.value("offers", json::array()).size())
            << document.path;
        EXPECT_NE(status, "t-unassigned");  // driver statuses are of type "driver"
        if (state == "Direct") {
            ASSERT_EQ(offers.size(), 1u);
            EXPECT_TRUE(reservation["directAssignmentPreviousState"].is_object());
        }
        // A dispatching base snapshot marks a TLC trip. At least one such trip must also carry an
        // assignment snapshot.
        if (reservation.contains("dispatchingBaseSnapshot")) {
            tlc = true;
            tlc_assigned |= reservation.contains("tlcAssignmentSnapshot");
        }
        const json pack = reservation.value("flightPack", json());
        if (pack.is_object()) {
            EXPECT_TRUE(pack["schedule"]["origin"].contains("timezone")) << pack.dump();
            diverted |= pack.value("diverted", false);
            cancelled_flight |= pack.contains("live") && pack["live"].value("cancelled", false);
        }
    }
    // The set must match exactly, so an unknown state fails the test as surely as a missing one.
    EXPECT_EQ(states, (std::set<std::string>{"Unassigned", "Offered", "Accepted", "Pre assigned",
                                             "Assigned", "Direct", "Flash"}));
    EXPECT_TRUE(tlc && tlc_assigned);
    EXPECT_TRUE(diverted && cancelled_flight);

    int with_licence = 0;
    for (const auto& linked : list("linked-users")) with_licence += linked.contains("tlcNumber");
    EXPECT_GE(with_licence, 6);
    // The night-shift community's group subcollection holds exactly three members.
    EXPECT_EQ(engine_->list("users/" + uid_ + "/communities/cm-night-shift/group").size(), 3u);
}

// The stored fields text rendered by append_plain_record must parse to the same JSON as
// plain_record builds from the document, so both read paths agree for every seeded reservation.
TEST_F(SeedCompanyTest, EverySeededReservationReadsTheSameFromItsStoredText) {
    ASSERT_TRUE(seed_reservations(database_, *engine_, uid_, 1'797'000'000));
    const auto reservations = engine_->list("users/" + uid_ + "/reservations");
    ASSERT_GT(reservations.size(), 100u);
    for (const auto& document : reservations) {
        const std::string id(firestore::document_id_of(document.path));
        const auto text = engine_->fields_text(document.path);
        ASSERT_NE(text, nullptr);
        std::string out;
        ASSERT_TRUE(api::reservations::append_plain_record(out, *text, id)) << document.path;
        EXPECT_EQ(json::parse(out), api::reservations::plain_record(document)) << document.path;
    }
}

TEST_F(SeedCompanyTest, PaymentExamplesCoverEveryLedgerCaseTheViewsShow) {
    std::vector<std::pair<std::string, json>> statuses;
    for (const char* name : {"Paid", "Partially paid", "Unpaid"})
        statuses.emplace_back(std::string("statuses/p-") + name,
                              json{{"name", name}, {"type", "payment"}});
    ASSERT_TRUE(write_documents(*engine_, statuses));
    // Payments are seeded onto existing reservations, so seed_reservations runs first. Both calls
    // get the same fixed time.
    ASSERT_TRUE(seed_reservations(database_, *engine_, uid_, 1'797'000'000));
    auto seeded = seed_payments(*engine_, uid_, 1'797'000'000);
    ASSERT_TRUE(seeded) << seeded.error();
    EXPECT_EQ(seeded->saved_cards, 4u);
    ASSERT_EQ(seeded->examples.size(), 6u);

    std::set<std::string> seen;
    for (const auto& document : engine_->list("users/" + uid_ + "/reservations")) {
        const json reservation = api::resources::plain_of_fields(document.fields);
        const json ledger = reservation.value("transactions", json::array());
        // Only reservations whose ledger starts with entry TR-1 are payment examples; the others
        // are skipped.
        if (ledger.empty() || ledger[0].value("id", "") != "TR-1") continue;
        const auto label = api::reservations::payment_label(reservation).value_or("");
        // The payment status id is "p-" plus the label: a label of "Partially paid" must go with
        // "p-Partially paid", one of the ids written above.
        EXPECT_EQ(reservation.value("paymentStatus", ""), "p-" + label);
        const double price = api::reservations::payment_target_price(reservation);
        const double paid = api::reservations::net_paid_cents(ledger) / 100.0;
        for (const auto& entry : ledger) {
            if (entry.value("deleted", false)) seen.insert("deleted");
            if (entry.value("action", "") == "refund")
                seen.insert(entry.value("partial", false) ? "partial refund" : "full refund");
            if (entry.value("action", "") == "collect")
                seen.insert(entry.value("paymentMethod", ""));
        }
        // Net paid above the target price by more than half a cent counts as a credit. The margin
        // absorbs rounding from dividing cents by 100, so a price of 50.00 with 50.004 paid is not
        // a credit.
        if (paid > price + 0.005) seen.insert("credit");
        seen.insert(label);
    }
    // Payment methods, ledger cases and labels share one set, which must match exactly.
    EXPECT_EQ(seen, (std::set<std::string>{"credit-card", "cash", "check", "invoice", "deleted",
                                           "partial refund", "full refund", "credit", "Paid",
                                           "Partially paid", "Unpaid"}));
    const auto cards = list("clients/client-002/payment-methods");
    ASSERT_EQ(cards.size(), 2u);
    // The stored card document must not contain that digit string anywhere.
    EXPECT_EQ(cards[0].dump().find("4242424242424242"), std::string::npos);
}

}  // namespace
}  // namespace lc::cli
