/*
 * Tests the two operator endpoints through the API harness over a seeded engine, calling each path
 * as a chosen uid and email. The fixture seeds status names, four tenant accounts, their partner
 * applications and trips around one pickup instant. The cases check who is refused, which trips
 * and mirror fields the reservations report returns, how malformed ranges are answered, and that
 * the applications list spans every tenant.
 */
#include "api/reports/endpoints.hpp"

#include <gtest/gtest.h>

#include "api/testing/api_harness.hpp"
#include "auth/accounts.hpp"
#include "firestore/documents.hpp"
#include "http/parse.hpp"
#include "services.hpp"

namespace lc::api::reports {
namespace {

using nlohmann::json;
using test_support::Answer;

// The pickup instant of the seeded trips; the query range reaches one hour to either side of it.
constexpr std::int64_t in_range = 1'741'543'200;  // 2025-03-09 18:00 UTC

// The operator endpoints over a real engine: the operator, an approved partner, a partner still
// in review, a booker, and an ordinary company that must be refused.
class OperatorEndpointsTest : public test_support::ApiHarness {
  protected:
    // Only this namespace's endpoints() are routed, so the tests reach nothing else.
    OperatorEndpointsTest() : ApiHarness(endpoints()) {}

    void SetUp() override {
        const json trip = {
            {"day", in_range},
            {"reservationStatus", "st-confirmed"},
            {"companyProfile", {{"licenses", {{{"name", "TLC"}, {"number", "B00001"}}}}}},
            {"pu",
             {{"formatted_address", "Terminal 4, JFK"},
              {"coordinates", {{"lat", 40.6}, {"lng", -73.7}}}}},
            {"createdAt", "2025-03-08T15:30:00Z"}};
        // Copies the template trip and overwrites its top-level keys with the changes, so each
        // trip differs from it only where named.
        auto with = [](json base, const json& changes) {
            base.update(changes);
            return base;
        };
        // PART holds an approved partner application, WAIT only a pending one and BOOK an approved
        // driver_booking one, while OPER matches the default operator address by email.
        std::vector<std::pair<std::string, json>> documents = {
            {"statuses/st-confirmed", {{"name", "Confirmed"}, {"type", "reservation"}}},
            {"statuses/st-cancelled", {{"name", "Cancelled"}, {"type", "reservation"}}},
            {"statuses/st-assigned", {{"name", "Assigned"}, {"type", "driver"}}},
            {"users/OPER", {{"email", "operator@tovra.local"}}},
            {"users/PART", {{"email", "partner@example.com"}}},
            {"users/WAIT", {{"email", "waiting@example.com"}}},
            {"users/BOOK", {{"email", "booker@example.com"}}},
            {"users/PART/commercial-partner-applications/a1",
             {{"status", "approved"},
              {"companyProfileId", "cp1"},
              {"companyProfileName", "Partner Cars"}}},
            {"users/WAIT/commercial-partner-applications/a2", {{"status", "pending"}}},
            {"users/BOOK/commercial-partner-applications/a3",
             {{"status", "approved"},
              {"applicationType", "driver_booking"},
              {"driverUid", "BOOK"}}},
            {"users/OPER/reservations/own", with(trip, {{"readableId", 1}})},
            {"users/OPER/reservations/late",
             with(trip, {{"readableId", 2}, {"day", in_range + 10 * 86400}})},
            {"users/OPER/reservations/gone",
             with(trip, {{"readableId", 3}, {"reservationStatus", "st-cancelled"}})},
            {"users/PART/reservations/p1", with(trip, {{"readableId", 10}})},
            {"users/WAIT/reservations/w1", with(trip, {{"readableId", 20}})},
            {"users/BOOK/reservations/b1",
             with(trip, {{"readableId", 30},
                         {"autoBookingRequest", {{"requestedByBookerUid", "BOOK"}}}})},
            {"users/PART/reservations/p1/offers/o1",
             {{"status", "st-assigned"},
              {"tlc", {{"number", "5512345"}}},
              {"requestedVehicle", {{"plate", "T1C"}}}}},
        };
        seed(documents);
    }

    // Sends a GET as the given uid and email; the email is what require_operator checks.
    Answer call(const std::string& path, const std::string& uid, const std::string& email) {
        return send(api_request("GET", path), uid, email);
    }

    // Inside this range fall own, p1, w1 and b1; late, moved ten days on, does not.
    const std::string range = "?from=" + std::to_string(in_range - 3600) +
                              "&to=" + std::to_string(in_range + 3600) +
                              "&includeReportDetails=true";
};

TEST_F(OperatorEndpointsTest, RefusesEveryoneButTheOperator) {
    // Each path is tried as a non-operator, as an email that only begins with the operator
    // address, and with an empty email; the last two use the operator's uid to show that the uid
    // alone does not grant access.
    for (const auto& path : {"admin/commercial-partner-reservations" + range,
                             std::string("admin/commercial-partners")}) {
        for (const auto& [uid, email] : std::vector<std::pair<std::string, std::string>>{
                 {"PART", "partner@example.com"},
                 {"OPER", "operator@tovra.local.evil.com"},
                 {"OPER", ""}}) {
            const auto answer = call(path, uid, email);
            EXPECT_EQ(answer.status, 403) << path << " as " << email;
            // The refusal body must carry neither data key.
            EXPECT_FALSE(answer.body.contains("reservations") ||
                         answer.body.contains("applications"));
        }
    }
}

TEST_F(OperatorEndpointsTest, CollectsTripsUnderTheOperatorsBaseWithTheirTlcRows) {
    // Mixed case and surrounding spaces in the email still match, because require_operator trims
    // and lower-cases it.
    const auto answer =
        call("admin/commercial-partner-reservations" + range, "OPER", "  Operator@Tovra.local ");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    std::map<int, json> by_number;
    for (const auto& row : answer.body.at("reservations"))
        by_number[row.at("readableId").get<int>()] = row;
    // Not the late trip, the cancelled one, nor the partner still in review.
    EXPECT_EQ(by_number.size(), 3u);
    ASSERT_TRUE(by_number.count(1) && by_number.count(10) && by_number.count(30));
    // The operator's own trip carries no mirror.
    EXPECT_FALSE(by_number[1].contains("commercialPartnerMirror"));
    EXPECT_EQ(by_number[10].at("commercialPartnerMirror").at("sourceType"), "commercial_partner");
    EXPECT_EQ(by_number[10].at("commercialPartnerMirror").at("companyProfileId"), "cp1");
    EXPECT_EQ(by_number[30].at("commercialPartnerMirror").at("sourceType"),
              "driver_owned_customer");
    EXPECT_EQ(by_number[30].at("commercialPartnerMirror").at("bookerUid"), "BOOK");
    // The license number and plate come from the offer o1 under p1, whose status is st-assigned.
    const json& row = by_number[10].at("reportTlcRow");
    EXPECT_EQ(row.at("pickup_date"), "03-09-2025");
    // 14:00:00 against an 18:00 UTC pickup and 10:30:00 against a 15:30 UTC creation are offsets
    // of four and five hours, so these expectations rely on the report zone changing its offset
    // between those two instants.
    EXPECT_EQ(row.at("pickup_time"), "14:00:00");
    EXPECT_EQ(row.at("pickup_location_type"), "Airport");
    EXPECT_EQ(row.at("TLC_drivers_license_number"), "5512345");
    EXPECT_EQ(row.at("license_plate"), "T1C");
    EXPECT_EQ(row.at("request_time"), "10:30:00");
}

TEST_F(OperatorEndpointsTest, RefusesARangeThatIsNotUnixSeconds) {
    // A non-numeric from, a from after to, and a missing from are each answered 400 before any
    // trip is read.
    EXPECT_EQ(
        call("admin/commercial-partner-reservations?from=abc&to=5", "OPER", "operator@tovra.local")
            .status,
        400);
    EXPECT_EQ(
        call("admin/commercial-partner-reservations?from=9&to=5", "OPER", "operator@tovra.local")
            .status,
        400);
    EXPECT_EQ(
        call("admin/commercial-partner-reservations?to=5", "OPER", "operator@tovra.local").status,
        400);
}

TEST_F(OperatorEndpointsTest, ListsEveryTenantsApplications) {
    const auto answer = call("admin/commercial-partners", "OPER", "operator@tovra.local");
    // Three applications, including WAIT's pending one, since this list does not filter by status.
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.at("applications").size(), 3u);
}

}  // namespace
}  // namespace lc::api::reports
