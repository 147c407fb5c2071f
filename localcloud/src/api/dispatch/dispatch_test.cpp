/*
 * Runs the dispatch endpoints in process against a seeded document store: one company's drivers, a
 * community, a plain reservation and a TLC reservation, plus another company's reservation. Each
 * test calls endpoints as a signed-in company through call() and action(), and drives the driver
 * side through the test hooks through hook(). It then checks offer documents, the reservation and
 * the notices by reading the store directly. Tests chain calls in order: an offer must be accepted
 * through the hook before it can be assigned, and assigned before it can be confirmed.
 */
#include <gtest/gtest.h>

#include "api/dispatch/endpoints.hpp"
#include "api/dispatch/test_state.hpp"
#include "api/reservations/plain_values.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/testing/api_harness.hpp"
#include "firestore/documents.hpp"
#include "http/parse.hpp"
#include "services.hpp"

namespace lc::api::dispatch {
namespace {

using nlohmann::json;
using test_support::Answer;

// Sets the tenant member before call() sees the body, so call() keeps it instead of putting in the
// caller's uid.
json with_tenant(json body, const std::string& uid) {
    body["userReservationTenantUid"] = uid;
    return body;
}

json driver(const std::string& name, const std::string& code, const std::string& car,
            const std::string& plate, const json& tlc) {
    // Each driver has one vehicle in `fleet` and one phone. The caller merges in the TLC licence
    // through `tlc`.
    json entry = {{"displayName", name},
                  {"email", code + "@drivers.example"},
                  {"role", "driver"},
                  {"code", code},
                  {"phones", {"+1 917 555 0100"}},
                  {"fleet", {{{"id", car}, {"name", car}, {"mainInfo", {{"plate", plate}}}}}}};
    // update() merges the caller's TLC member at the top level, so the seed shows both the nested
    // `tlc.number` form and the flat `tlcNumber` form.
    entry.update(tlc);
    return entry;
}

// The dispatch endpoints over a real document engine, called in process as company UID1 (and
// UID2 for the refusals), with the test hooks on.
class DispatchTest : public test_support::ApiHarness {
  protected:
    DispatchTest() : ApiHarness(endpoints()) {}

    void SetUp() override {
        // The hooks must be switched on and registered before any hook() call in the tests.
        services_.test_hooks = true;
        register_test_hooks(services_);
        const json snapshot = {{"baseLicenseNumber", "B03104"},
                               {"legalBusinessName", "Hudson Crown"}};
        // The trip-type "Unassigned" status sits beside the driver-type one, so the tests can
        // check that dispatch picks the driver status by type.
        std::vector<std::pair<std::string, json>> documents = {
            {"statuses/st-unassigned", {{"name", "Unassigned"}, {"type", "driver"}}},
            {"statuses/st-trip-unassigned", {{"name", "Unassigned"}, {"type", "trip"}}},
            {"statuses/st-offered", {{"name", "Offered"}, {"type", "driver"}}},
            {"statuses/st-accepted", {{"name", "Accepted"}, {"type", "driver"}}},
            {"statuses/st-pre", {{"name", "Pre assigned"}, {"type", "driver"}}},
            {"statuses/st-assigned", {{"name", "Assigned"}, {"type", "driver"}}},
            {"statuses/st-taken", {{"name", "Taken"}, {"type", "driver"}}},
            {"users/UID1/linked-users/marcus",
             driver("Marcus Bell", "M1", "car-1", "T662291C", {{"tlc", {{"number", "5801234"}}}})},
            {"users/UID1/linked-users/elena",
             driver("Elena Ruiz", "E1", "car-2", "T667781C", {{"tlcNumber", "5802345"}})},
            {"users/UID1/linked-users/priya",  // licence expired
             driver("Priya Nair", "P1", "car-3", "T664410C", {{"tlcNumber", "5804567"}})},
            {"users/UID1/linked-users/tomasz",  // vehicle licence expired
             driver("Tomasz Nowak", "T1", "car-4", "T660914C", {{"tlcNumber", "5805678"}})},
            {"users/UID1/communities/cm1", {{"name", "Airport specialists"}}},
            {"users/UID1/communities/cm1/group/member-marcus", {{"uid", "marcus"}}},
            {"users/UID1/communities/cm1/group/member-elena", {{"uid", "elena"}}},
            {"users/UID1/communities/cm1/group/member-priya", {{"uid", "priya"}}},
            {"users/UID1/reservations/r1",
             {{"readableId", 1001},
              {"driverStatus", "st-unassigned"},
              {"offeredCommunities", json::array()},
              {"companyProfile", {{"id", "p1"}, {"name", "Hudson Crown"}}}}},
            {"users/UID1/reservations/tlc1",
             {{"readableId", 1002},
              {"driverStatus", "st-unassigned"},
              {"dispatchingBaseSnapshot", snapshot}}},
            {"users/UID2/reservations/theirs",
             {{"readableId", 1001}, {"driverStatus", "st-unassigned"}}},
        };
        seed(documents);
    }

    Answer call(const std::string& method, const std::string& path, json body,
                const std::string& uid = "UID1") {
        // A body that already names a tenant keeps it, which lets a refusal case name another
        // company while calling as UID1.
        if (!body.contains("userReservationTenantUid")) body["userReservationTenantUid"] = uid;
        return send(api_request(method, path, body), uid);
    }

    // Hooks are addressed under the test prefix and sent through answer() without a caller uid,
    // unlike call().
    Answer hook(const std::string& method, const std::string& path, const json& body) {
        http::Request request;
        request.method = method;
        EXPECT_TRUE(http::split_target("/__tovra/test/" + path, request));
        request.body = body.dump();
        return answer(std::move(request), true);
    }

    // Every dispatch action here is a PATCH whose body names the reservation.
    Answer action(const std::string& path, const std::string& reservation, json members) {
        members["reservationId"] = reservation;
        return call("PATCH", path, std::move(members));
    }

    json stored(const std::string& reservation = "r1") {
        // Dereferences without a check, so the reservation must still exist when this is called.
        return *reservations::load_reservation(*engine_, "UID1", reservation);
    }
    std::map<std::string, std::string> offer_states(const std::string& reservation = "r1") {
        // A map sorted by offer id, so comparisons do not depend on load order. An offer without
        // `status` maps to an empty string.
        std::map<std::string, std::string> states;
        for (const auto& offer : reservations::load_collection(
                 *engine_, "users/UID1/reservations/" + reservation + "/offers"))
            states[offer["id"]] = offer.value("status", "");
        return states;
    }
    std::size_t count(const std::string& collection) {
        return reservations::load_collection(*engine_, collection).size();
    }

    static json candidate(const std::string& uid) {
        // The card names the driver by `id` and `uid` and leaves `requestedVehicle` empty, so the
        // server must pick the vehicle itself.
        return {{"id", uid}, {"uid", uid}, {"role", "driver"}, {"requestedVehicle", ""}};
    }
};

TEST_F(DispatchTest, OffersAcceptedAssignedConfirmedRevokedAndDeleted) {
    // The first step sends one offer to each of two linked drivers, at 80 with a comment.
    auto sent = action("reservations/offers/send", "r1",
                       {{"usersToOffer", {candidate("marcus"), candidate("elena")}},
                        {"driverAmount", 80},
                        {"offerComment", "Call on arrival"}});
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    // Written before the answer, and the answer carries the stored reservation.
    EXPECT_EQ(offer_states(), (std::map<std::string, std::string>{{"elena", "st-offered"},
                                                                  {"marcus", "st-offered"}}));
    EXPECT_EQ(sent.body["reservation"]["driverStatus"], "st-offered");
    EXPECT_EQ(sent.body["reservation"]["driverAmount"], 80);
    EXPECT_EQ(sent.body["reservation"]["offers"].size(), 2u);
    // The reservation embeds light summaries; the documents carry the whole offer.
    EXPECT_EQ(sent.body["reservation"]["offers"][0]["status"], "st-offered");
    EXPECT_FALSE(sent.body["reservation"]["offers"][0].contains("fleet"));
    // Index 1 is the second of the two loaded offers. The assertions below expect it to be the
    // first candidate's full document.
    auto marcus = reservations::load_collection(*engine_, "users/UID1/reservations/r1/offers")[1];
    EXPECT_EQ(marcus["displayName"], "Marcus Bell");
    EXPECT_EQ(marcus["requestedVehicle"]["id"],
              "car-1");  // the only vehicle, the card's text aside
    EXPECT_EQ(marcus["offerComment"], "Call on arrival");
    EXPECT_EQ(marcus["timeline"][0]["status"], "st-offered");

    // Assigning needs an accepted offer.
    EXPECT_EQ(
        action("reservations/offers/assign-driver", "r1", {{"offerToAssign", {{"id", "marcus"}}}})
            .status,
        409);
    // The hook accepts the offer as the driver would, which raises `acceptedOffers` to 1 and
    // unblocks assignment.
    ASSERT_EQ(hook("POST", "offers/answer",
                   {{"tenantUid", "UID1"},
                    {"reservationId", "r1"},
                    {"offerId", "marcus"},
                    {"answer", "accept"}})
                  .status,
              200);
    EXPECT_EQ(stored()["acceptedOffers"], 1);
    auto assigned =
        action("reservations/offers/assign-driver", "r1", {{"offerToAssign", {{"id", "marcus"}}}});
    ASSERT_EQ(assigned.status, 200) << assigned.body.dump();
    // Assigning pre-assigns the chosen offer and marks the other offer taken.
    EXPECT_EQ(offer_states(),
              (std::map<std::string, std::string>{{"elena", "st-taken"}, {"marcus", "st-pre"}}));
    EXPECT_EQ(stored()["driverStatus"], "st-pre");

    // Confirming as the driver moves the trip from pre assigned to assigned and records the
    // assigned driver.
    ASSERT_EQ(
        hook("POST", "offers/confirm", {{"tenantUid", "UID1"}, {"reservationId", "r1"}}).status,
        200);
    EXPECT_EQ(stored()["driverStatus"], "st-assigned");
    EXPECT_EQ(stored()["assignedDriver"]["uid"], "marcus");

    auto revoked =
        action("reservations/assignation/revoke", "r1", {{"driverToRevoke", {{"uid", "marcus"}}}});
    ASSERT_EQ(revoked.status, 200) << revoked.body.dump();
    // Revoking puts every offer back to offered and clears the assigned driver.
    EXPECT_EQ(offer_states(), (std::map<std::string, std::string>{{"elena", "st-offered"},
                                                                  {"marcus", "st-offered"}}));
    EXPECT_EQ(stored()["driverStatus"], "st-offered");
    EXPECT_TRUE(stored()["assignedDriver"].is_null());

    auto one = action("reservations/offers/delete", "r1", {{"offers", {{{"id", "elena"}}}}});
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(stored()["driverStatus"], "st-offered");  // an offer remains
    // The community send adds an offer for each community member, so the later delete covers three
    // ids.
    action("reservations/offers/communities/send", "r1",
           {{"communitiesToOffer", {{{"id", "cm1"}}}}, {"driverAmount", 80}});
    auto all = action("reservations/offers/delete", "r1",
                      {{"offers", {{{"id", "marcus"}}, {{"id", "elena"}}, {{"id", "priya"}}}}});
    ASSERT_EQ(all.status, 200) << all.body.dump();
    EXPECT_TRUE(offer_states().empty());
    EXPECT_EQ(stored()["driverStatus"], "st-unassigned");  // the driver status, not the trip one
    EXPECT_EQ(stored()["offeredCommunities"], json::array());
    EXPECT_EQ(stored()["offers"], json::array());

    // Every action left an "offers" notice and not one job log.
    std::size_t offer_notices = 0;
    // Eight notices come from the eight successful changes: send, accept, assign, confirm, revoke,
    // delete one, community send and delete all. The refused assign adds none.
    for (const auto& notice :
         reservations::load_collection(*engine_, "users/UID1/live-api-changes"))
        offer_notices += notice["scope"] == "offers" && notice["reservationId"] == "r1";
    EXPECT_EQ(offer_notices, 8u);
    EXPECT_EQ(count("users/UID1/reservations/r1/job-logs"), 0u);
}

TEST_F(DispatchTest, DirectAssignmentSavesThePreviousStateAndRestoresIt) {
    // Sets up an ordinary offer first, so the direct assignment has a state to save.
    action(
        "reservations/offers/send", "r1",
        {{"usersToOffer", {candidate("elena")}}, {"driverAmount", 70}, {"offerComment", "first"}});
    auto direct = action("reservations/direct-assignation/send", "r1",
                         {{"usersToOffer", {candidate("marcus")}},
                          {"driverAmount", 95},
                          {"offerComment", "direct"}});
    ASSERT_EQ(direct.status, 200) << direct.body.dump();
    // A direct assignment replaces the existing offers with a single pre-assigned offer.
    EXPECT_EQ(offer_states(), (std::map<std::string, std::string>{{"marcus", "st-pre"}}));
    json reservation = stored();
    EXPECT_EQ(reservation["directAssignment"], true);
    EXPECT_EQ(reservation["driverStatus"], "st-pre");
    // The saved state stores each offer as `resOfferId` plus its `reservationOfferData`.
    const json& previous = reservation["directAssignmentPreviousState"];
    EXPECT_EQ(previous["driverStatus"], "st-offered");
    EXPECT_EQ(previous["driverAmount"], 70);
    ASSERT_EQ(previous["offers"].size(), 1u);
    EXPECT_EQ(previous["offers"][0]["resOfferId"], "elena");
    EXPECT_EQ(previous["offers"][0]["reservationOfferData"]["offerComment"], "first");

    // A second direct assignment keeps the state from before the first.
    action("reservations/direct-assignation/send", "r1",
           {{"usersToOffer", {candidate("elena")}}, {"driverAmount", 99}});
    EXPECT_EQ(stored()["directAssignmentPreviousState"]["driverAmount"], 70);

    // Revoking with `directAssignment` set restores the saved state: the old offer comes back as
    // offered, the amount and comment return, and the saved state is cleared.
    auto revoked = action("reservations/assignation/revoke", "r1",
                          {{"driverToRevoke", {{"id", "elena"}}}, {"directAssignment", true}});
    ASSERT_EQ(revoked.status, 200) << revoked.body.dump();
    EXPECT_EQ(offer_states(), (std::map<std::string, std::string>{{"elena", "st-offered"}}));
    reservation = stored();
    EXPECT_EQ(reservation["driverStatus"], "st-offered");
    EXPECT_EQ(reservation["driverAmount"], 70);
    EXPECT_EQ(reservation["offerComment"], "first");
    EXPECT_TRUE(reservation["directAssignmentPreviousState"].is_null());

    // Without a saved state a direct assignment's deletion leaves the trip unassigned.
    engine_->commit(
        {firestore::update_write("users/UID1/reservations/r1",
                                 firestore::plain_to_fields({{"directAssignment", true}}),
                                 {{{"directAssignment"}}})},
        firestore::Caller::server_side());
    auto deleted = action("reservations/offers/delete", "r1",
                          {{"offers", {{{"id", "elena"}}}}, {"directAssignmentOffer", true}});
    ASSERT_EQ(deleted.status, 200);
    EXPECT_TRUE(offer_states().empty());
    EXPECT_EQ(stored()["driverStatus"], "st-unassigned");
    EXPECT_EQ(stored()["directAssignment"], false);
}

// One driver is offered on their own before the community send, to check that they are not offered
// twice.
TEST_F(DispatchTest, CommunityOffersReachEachMemberOnceAndTermsReachEveryOffer) {
    action("reservations/offers/send", "r1",
           {{"usersToOffer", {candidate("marcus")}}, {"driverAmount", 60}});
    auto sent = action("reservations/offers/communities/send", "r1",
                       {{"communitiesToOffer", {{{"id", "cm1"}, {"name", "Airport specialists"}}}},
                        {"driverAmount", 65},
                        {"offerComment", "Community"}});
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    auto states = offer_states();
    // The community has three members; the driver already offered keeps their offer, and the other
    // two get new ones.
    EXPECT_EQ(states.size(), 3u);  // marcus kept, elena and priya added
    EXPECT_EQ(stored()["offeredCommunities"], json::array({"cm1"}));
    // Sending the same community again adds no offers and does not repeat the community id.
    action("reservations/offers/communities/send", "r1",
           {{"communitiesToOffer", {{{"id", "cm1"}}}}, {"driverAmount", 65}});
    EXPECT_EQ(offer_states().size(), 3u);
    EXPECT_EQ(stored()["offeredCommunities"], json::array({"cm1"}));

    // The new terms reach every offer document as well as the reservation, including the
    // fractional amount.
    ASSERT_EQ(action("reservations/offers/update-terms", "r1",
                     {{"driverAmount", 72.5}, {"offerComment", "New"}})
                  .status,
              200);
    for (const auto& offer :
         reservations::load_collection(*engine_, "users/UID1/reservations/r1/offers")) {
        EXPECT_EQ(offer["driverAmount"], 72.5);
        EXPECT_EQ(offer["offerComment"], "New");
    }
    EXPECT_EQ(stored()["driverAmount"], 72.5);
}

TEST_F(DispatchTest, Refusals) {
    struct Case {
        std::string path, uid, reservation;
        json members;
        int status;
    };
    const json offer = {{"usersToOffer", {candidate("marcus")}}, {"driverAmount", 50}};
    // Each case sets the caller, the reservation and the body, and expects the status together
    // with a `message`.
    for (const auto& [path, uid, reservation, members, status] : std::initializer_list<Case>{
             // Another company's reservation, named as theirs or reached under our own account.
             {"reservations/offers/send", "UID1", "r1", with_tenant(offer, "UID2"), 403},
             {"reservations/offers/send", "UID1", "theirs", offer, 404},
             {"reservations/offers/send",
              "UID1",
              "r1",
              {{"usersToOffer", {candidate("stranger")}}, {"driverAmount", 5}},
              400},
             {"reservations/offers/send",
              "UID1",
              "r1",
              {{"usersToOffer", {candidate("marcus")}}, {"driverAmount", -1}},
              400},
             {"reservations/offers/send",
              "UID1",
              "r1",
              {{"usersToOffer", json::array()}, {"driverAmount", 1}},
              400},
             {"reservations/offers/send",
              "UID1",
              "r1",
              {{"usersToOffer", {candidate("../x")}}, {"driverAmount", 1}},
              400},
             // A TLC trip refuses drivers whose licence or vehicle fails the registry.
             {"reservations/offers/send",
              "UID1",
              "tlc1",
              {{"usersToOffer", {candidate("priya")}}, {"driverAmount", 5}},
              409},
             {"reservations/direct-assignation/send",
              "UID1",
              "tlc1",
              {{"usersToOffer", {candidate("tomasz")}}, {"driverAmount", 5}},
              409},
             {"reservations/direct-assignation/send",
              "UID1",
              "r1",
              {{"usersToOffer", {candidate("marcus"), candidate("elena")}}, {"driverAmount", 5}},
              400},
             // Unknown offers.
             {"reservations/offers/assign-driver",
              "UID1",
              "r1",
              {{"offerToAssign", {{"id", "nobody"}}}},
              404},
             {"reservations/offers/delete", "UID1", "r1", {{"offers", {{{"id", "nobody"}}}}}, 404},
             {"reservations/assignation/revoke",
              "UID1",
              "r1",
              {{"driverToRevoke", {{"id", "nobody"}}}},
              404},
             {"reservations/communities/nothing", "UID1", "r1", json::object(), 404},
             {"reservations/offers/communities/send",
              "UID1",
              "r1",
              {{"communitiesToOffer", {{{"id", "theirs"}}}}, {"driverAmount", 1}},
              400},
         }) {
        json body = members;
        body["reservationId"] = reservation;
        auto answer = call("PATCH", path, body, uid);
        EXPECT_EQ(answer.status, status)
            << path << " " << body.dump() << " -> " << answer.body.dump();
        EXPECT_TRUE(answer.body.contains("message"));
    }
    // No refused call left an offer behind on either reservation.
    EXPECT_TRUE(offer_states().empty());
    EXPECT_TRUE(offer_states("tlc1").empty());
    // The same drivers may take a trip outside the TLC rules.
    EXPECT_EQ(
        action("reservations/offers/send", "r1",
               {{"usersToOffer", {candidate("priya"), candidate("tomasz")}}, {"driverAmount", 5}})
            .status,
        200);
}

TEST_F(DispatchTest, TlcPreflightResultsPerDriver) {
    // Collects each result as "status code" keyed by driver uid, so the assertions can check both
    // at once.
    auto preflight = [&](const std::string& reservation, const json& candidates, bool live) {
        auto answer = call("POST", "reservations/" + reservation + "/tlc-assignment-preflight",
                           {{"liveOfficialCheck", live}, {"candidates", candidates}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        std::map<std::string, std::string> out;
        for (const auto& result : answer.body["results"])
            out[result["driverUid"]] =
                result["status"].get<std::string>() + " " + result["code"].get<std::string>();
        return out;
    };
    const json car1 = {{"id", "car-1"}};
    const json none = {{"id", nullptr}, {"name", ""}};
    // A reservation without a dispatching base snapshot is not a TLC trip, so every driver comes
    // back not applicable.
    EXPECT_EQ(
        preflight("r1", {{{"driverUid", "marcus"}, {"selectedVehicle", car1}}}, false).at("marcus"),
        "not_applicable TLC_NOT_APPLICABLE");
    auto results = preflight("tlc1",
                             {{{"driverUid", "marcus"}, {"selectedVehicle", car1}},
                              {{"driverUid", "elena"}, {"selectedVehicle", none}},
                              {{"driverUid", "priya"}, {"selectedVehicle", {{"id", "car-3"}}}},
                              {{"driverUid", "tomasz"}, {"selectedVehicle", {{"id", "car-4"}}}},
                              {{"driverUid", "stranger"}, {"selectedVehicle", none}},
                              {{"driverUid", "marcus2"}, {"selectedVehicle", none}}},
                             false);
    // Without a live check a driver who otherwise passes still needs the official check.
    EXPECT_EQ(results["marcus"], "official_check_required TLC_OFFICIAL_CHECK_REQUIRED");
    // A vehicle with a null id counts as not selected.
    EXPECT_EQ(results["elena"], "blocked TLC_VEHICLE_SELECTION_REQUIRED");
    EXPECT_EQ(results["priya"], "blocked TLC_DRIVER_LICENSE_EXPIRED");
    EXPECT_EQ(results["tomasz"], "blocked TLC_VEHICLE_EXPIRED");
    EXPECT_EQ(results["stranger"], "blocked TLC_DRIVER_NOT_LINKED");
    // A vehicle that is not in the driver's fleet is blocked.
    EXPECT_EQ(preflight("tlc1", {{{"driverUid", "marcus"}, {"selectedVehicle", {{"id", "car-9"}}}}},
                        false)["marcus"],
              "blocked TLC_VEHICLE_NOT_IN_FLEET");

    // A live check passes, and is remembered on the driver's offer for the next (not live) one.
    ASSERT_EQ(action("reservations/offers/send", "tlc1",
                     {{"usersToOffer", {candidate("marcus")}}, {"driverAmount", 5}})
                  .status,
              200);
    EXPECT_EQ(
        preflight("tlc1", {{{"driverUid", "marcus"}, {"selectedVehicle", car1}}}, true)["marcus"],
        "eligible TLC_ELIGIBLE");
    EXPECT_EQ(
        preflight("tlc1", {{{"driverUid", "marcus"}, {"selectedVehicle", car1}}}, false)["marcus"],
        "eligible TLC_ELIGIBLE");

    // With the official source switched off, a live check reports unavailable per driver, while
    // the answer itself stays 200.
    hook("POST", "tlc-registry", {{"officialSourceAvailable", false}});
    EXPECT_EQ(preflight("tlc1", {{{"driverUid", "elena"}, {"selectedVehicle", {{"id", "car-2"}}}}},
                        true)["elena"],
              "unavailable TLC_OFFICIAL_SOURCE_UNAVAILABLE");
}

TEST_F(DispatchTest, FlashAssignmentChecksLiveAndReplacesTheCurrentAssignment) {
    // The input is deliberately untidy: extra spaces in the name, a lower-case plate with a space,
    // and a mixed-case email.
    const json flash = {
        {"driverName", "  Hannah   Weiss "},   {"driverPhone", "+1 646 555 0111"},
        {"vehiclePlate", "t77 2345c"},         {"driverTlcLicenseNumber", "5808901"},
        {"driverEmail", "Hannah@Example.com"}, {"driverAmount", 85}};
    auto check = call("POST", "reservations/r1/flash-assignment/preflight", flash);
    ASSERT_EQ(check.status, 200) << check.body.dump();
    EXPECT_EQ(check.body["eligible"], true);
    EXPECT_EQ(check.body["officialDriverName"], "Hannah Weiss");
    EXPECT_TRUE(check.body["replacement"].is_null());

    // A licence the registry reports as expired makes preflight answer 200 with eligible false and
    // the expiry message. The assignment itself answers 409.
    json expired = flash;
    expired["driverTlcLicenseNumber"] = "5809012";
    auto refused = call("POST", "reservations/r1/flash-assignment/preflight", expired);
    EXPECT_EQ(refused.body["eligible"], false);
    EXPECT_EQ(refused.body["message"], "TLC license 5809012 expired on 2025-02-28.");
    EXPECT_EQ(call("PATCH", "reservations/r1/flash-assignment", expired).status, 409);
    json incomplete = flash;
    // A malformed email fails validation with 400 before any registry check.
    incomplete["driverEmail"] = "not an address";
    EXPECT_EQ(call("POST", "reservations/r1/flash-assignment/preflight", incomplete).status, 400);

    // A driver was assigned through offers; the flash assignment replaces it.
    action("reservations/offers/send", "r1",
           {{"usersToOffer", {candidate("marcus")}}, {"driverAmount", 50}});
    hook("POST", "offers/answer",
         {{"tenantUid", "UID1"},
          {"reservationId", "r1"},
          {"offerId", "marcus"},
          {"answer", "accept"}});
    action("reservations/offers/assign-driver", "r1", {{"offerToAssign", {{"id", "marcus"}}}});
    hook("POST", "offers/confirm", {{"tenantUid", "UID1"}, {"reservationId", "r1"}});
    EXPECT_EQ(call("POST", "reservations/r1/flash-assignment/preflight", flash)
                  .body["replacement"]["label"],
              "Marcus Bell");

    auto assigned = call("PATCH", "reservations/r1/flash-assignment", flash);
    ASSERT_EQ(assigned.status, 200) << assigned.body.dump();
    const json reservation = stored();
    EXPECT_EQ(reservation["driverStatus"], "st-assigned");
    EXPECT_EQ(reservation["flashAssignment"]["name"], "Hannah Weiss");
    // The stored values come back normalized: the name has single spaces, the email is
    // lower-cased, and the plate is upper-cased with its space removed.
    EXPECT_EQ(reservation["flashAssignment"]["email"], "hannah@example.com");
    EXPECT_EQ(reservation["flashAssignment"]["assignmentMode"], "flash");
    EXPECT_EQ(reservation["flashAssignment"]["requestedVehicle"]["mainInfo"]["plate"], "T772345C");
    EXPECT_EQ(reservation["assignedDriver"]["name"], "Hannah Weiss");
    EXPECT_EQ(reservation["acceptedOffers"], 0);
    EXPECT_EQ(reservation["directAssignment"], false);
    EXPECT_EQ(reservation["tlcAssignmentSnapshot"]["vehiclePlate"], "T772345C");
    EXPECT_EQ(reservation["tlcAssignmentSnapshot"]["driverTlcLicenseNumber"], "5808901");
    // The replaced driver's offer remains, marked taken, and `acceptedOffers` is recounted to
    // zero.
    EXPECT_EQ(offer_states(), (std::map<std::string, std::string>{{"marcus", "st-taken"}}));
    EXPECT_EQ(assigned.body["reservation"]["driverStatus"], "st-assigned");

    // Unlike the per-driver TLC preflight, flash preflight answers 503 when the official source is
    // down.
    hook("POST", "tlc-registry", {{"officialSourceAvailable", false}});
    EXPECT_EQ(call("POST", "reservations/r1/flash-assignment/preflight", flash).status, 503);
}

TEST_F(DispatchTest, ArmedFailuresFailTheNamedCallOnlyAsOftenAsAsked) {
    // Arming a failure for a path that is not a dispatch endpoint is refused.
    EXPECT_EQ(hook("POST", "dispatch-failures", {{"path", "reservations/offers/nothing"}}).status,
              400);
    ASSERT_EQ(hook("POST", "dispatch-failures",
                   {{"path", "reservations/offers/send"},
                    {"status", 503},
                    {"message", "Dispatch is down"}})
                  .status,
              200);
    const json offer = {{"usersToOffer", {candidate("marcus")}}, {"driverAmount", 50}};
    // The armed failure returns its own status and message and writes nothing. The next call goes
    // through normally.
    auto failed = action("reservations/offers/send", "r1", offer);
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.body["message"], "Dispatch is down");
    EXPECT_TRUE(offer_states().empty());
    EXPECT_EQ(action("reservations/offers/send", "r1", offer).status, 200);

    // The job-log hook adds one log under the reservation; the earlier test expects dispatch
    // actions to add none.
    auto log =
        hook("POST", "job-logs",
             {{"tenantUid", "UID1"},
              {"reservationId", "r1"},
              {"log", {{"type", "atIamyJfP8XDbTfNuPNP"}, {"unixTimestamp", 1'900'000'000}}}});
    ASSERT_EQ(log.status, 200) << log.body.dump();
    EXPECT_EQ(count("users/UID1/reservations/r1/job-logs"), 1u);
    // A reservation that does not exist gives 404 rather than creating a log.
    EXPECT_EQ(hook("POST", "job-logs",
                   {{"tenantUid", "UID1"}, {"reservationId", "gone"}, {"log", json::object()}})
                  .status,
              404);
}

}  // namespace
}  // namespace lc::api::dispatch
