/*
 * Defines the reservation dispatch endpoints: offering a trip to chosen drivers or whole
 * communities, direct assignment, changing terms, assigning an accepted offer, deleting offers,
 * revoking, and two kinds of TLC eligibility check. D1-D7 run through desk_action, which opens a
 * Desk on the reservation, lets one change function edit its fields and offers, then commits
 * everything with a single timestamp. D8-D10 drive the Desk themselves and decide when to commit,
 * using the fixture TLC registry and the optional DispatchTestState. Every route in the table is
 * wrapped by failable, so a test can force an error on a route by its pattern.
 */
#include "api/dispatch/endpoints.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "api/dispatch/desk.hpp"
#include "api/dispatch/offer_document.hpp"
#include "api/dispatch/test_state.hpp"
#include "api/dispatch/tlc_checks.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "auth/accounts.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::dispatch {

namespace {

using nlohmann::json;
namespace r = reservations;
namespace tlc = standins::tlc;
using Engine = firestore::Engine;

// Upper bound on drivers per send (D1) and per preflight batch (D8); D3 passes 1 to the same
// recipient check instead.
constexpr std::size_t max_recipients = 200;

// Always yields a reference: the registered DispatchTestState when present, otherwise a
// default-constructed static that lives for the whole program.
const DispatchTestState& test_state(const Context& context) {
    static const DispatchTestState defaults;
    const auto* state = context.services.find<DispatchTestState>();
    return state ? *state : defaults;
}

// A dispatch endpoint that a test can make fail through the hooks (README.md).
EndpointHandler failable(std::string pattern, EndpointHandler handler) {
    // Per call, an armed failure for this exact route pattern replaces the handler's reply. Its
    // counter drops by one on each use and the entry is erased once it reaches zero or less, so
    // remaining = 2 fails twice and the third call runs the real handler.
    return [pattern = std::move(pattern), handler = std::move(handler)](Context& context) -> Reply {
        if (auto* state = context.services.find<DispatchTestState>()) {
            auto armed = state->failures.find(pattern);
            if (armed != state->failures.end()) {
                // The error is built before the erase below, because erase destroys the entry that
                // `armed` points to.
                ApiError failure{armed->second.status, armed->second.message};
                if (--armed->second.remaining <= 0) state->failures.erase(armed);
                return tl::unexpected(failure);
            }
        }
        return handler(context);
    };
}

// The user key of a workspace candidate or community member.
std::string user_key(const json& person) {
    // auth.uid is used only when the top-level uid is empty. For {"auth":{"uid":"a"},"uid":"b"}
    // this is skipped and the loop returns "b".
    if (person.contains("auth") && person["auth"].is_object()) {
        if (auto uid = r::text_member(person["auth"], "uid");
            !uid.empty() && r::text_member(person, "uid").empty())
            return uid;
    }
    // Members are tried in this order and the first non-empty one wins.
    for (const char* member : {"uid", "userUid", "id"}) {
        if (auto key = r::text_member(person, member); !key.empty()) return key;
    }
    return {};
}

// The company's linked-users entry of a uid (merged with what the account's own profile keeps:
// its fleet and TLC licence), or nullopt when that user is not linked to the company.
std::optional<json> linked_user(const Engine& engine, std::string_view company_uid,
                                std::string_view uid) {
    // The uid goes into document paths below, so anything that is not a document id is treated as
    // not linked.
    if (!resources::is_document_id(uid)) return std::nullopt;
    auto entry = r::load_tenant_document(engine, company_uid, "linked-users", uid);
    if (!entry) return std::nullopt;
    (*entry)["uid"] = std::string(uid);
    // Without a users/{uid} account the company entry is returned as stored. When the account
    // exists, its non-null, non-empty values overwrite the company's copies of these members.
    if (const auto* account = engine.find(fmt::format("users/{}", uid))) {
        const json profile = r::plain_record(*account);
        for (const char* member : {"fleet", "tlc", "tlcNumber", "license_number", "phones"}) {
            if (auto it = profile.find(member);
                it != profile.end() && !it->is_null() && !(it->is_array() && it->empty()))
                (*entry)[member] = *it;
        }
    }
    return entry;
}

// Only a finite JSON number of zero or more passes. A missing member, a string such as "10", or -1
// is a bad request.
tl::expected<double, ApiError> driver_amount(const json& body) {
    auto it = body.find("driverAmount");
    if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
        it->get<double>() < 0) {
        return tl::unexpected(
            bad_request("Driver amount is required and must be zero or greater."));
    }
    return it->get<double>();
}

tl::expected<std::string, ApiError> offer_comment(const json& body) {
    // A missing offerComment becomes an empty string. The 2000 limit is checked against
    // std::string size, which counts bytes.
    auto comment = TRY(optional_string(body, "offerComment"));
    if (comment.value_or("").size() > 2000)
        return tl::unexpected(bad_request("The offer comment is longer than 2000 characters"));
    return comment.value_or("");
}

// The reservation named by `reservationId` (body) or `{id}` (path).
tl::expected<Desk, ApiError> open_desk(Context& context) {
    // A path {id} takes precedence. The body's reservationId is required only on routes whose
    // pattern has no {id}, which covers D1-D7.
    std::string id = context.param("id");
    if (id.empty()) {
        auto sent = TRY(required_string(context.body, "reservationId"));
        id = sent;
    }
    firestore::Engine& engine = context.services.engine();
    // The principal's uid is passed as the company that must own the reservation.
    return Desk::open(engine, context.principal.uid, id);
}

Reply answer_with(const Desk& desk) {
    return ok(desk.answer());
}

// What an action changes on the open desk; `now` is the time it commits with.
using DeskChange = tl::expected<void, ApiError> (*)(Context& context, Desk& desk,
                                                    std::int64_t now);

// The steps D1-D7 share: open the named reservation, change it, commit the reservation, its
// offers and the change notice in one batch, and answer the stored result.
EndpointHandler desk_action(DeskChange change) {
    // `now` is read once, so the change and the commit stamp the same time. If change fails, TRY
    // returns early and commit is never called.
    return [change](Context& context) -> Reply {
        auto desk = TRY(open_desk(context));
        const auto now = r::now_seconds();
        TRY(change(context, desk, now));
        TRY(desk.commit(now));
        return answer_with(desk);
    };
}

// The driver amount and offer comment that D1-D4 send.
struct Terms {
    // Validated together by offer_terms and stored on the reservation by set_terms.
    double amount = 0;
    std::string comment;
};

tl::expected<Terms, ApiError> offer_terms(const json& body) {
    // The amount is validated first, so when both values are bad only the amount error is
    // reported.
    auto amount = TRY(driver_amount(body));
    auto comment = TRY(offer_comment(body));
    return Terms{amount, comment};
}

void set_terms(Desk& desk, const Terms& terms) {
    // These are the reservation-level copies; each offer carries its own copy from new_offer or
    // update_terms.
    desk.set("driverAmount", terms.amount);
    desk.set("offerComment", terms.comment);
}

// The recorded live verification of a driver's offer, if any.
json recorded_verification(const Desk& desk, std::string_view driver_uid) {
    // Returns null when the driver has no offer or the offer has no recorded verification.
    if (auto index = desk.find_offer_of(driver_uid)) {
        return desk.offers()[*index].value("tlcPreAssignmentVerification", json());
    }
    return json();
}

Preflight check_driver(const Context& context, const Desk& desk, const std::optional<json>& driver,
                       std::string_view driver_uid, const json& vehicle_choice,
                       OfficialCheck official) {
    // The driver may be nullopt, for an unlinked uid in D8. Whether the official source is
    // available comes from test state, and the date is today in New York.
    return tlc_preflight(
        tlc::Registry::fixture(),
        {desk.reservation(), driver, vehicle_choice, recorded_verification(desk, driver_uid),
         official, test_state(context).official_source_available, tlc::today_in_new_york()});
}

json new_offer(const json& recipient, const json& vehicle_choice, const Desk& desk,
               std::string_view status_name, double amount, const std::string& comment,
               const json& actor, std::int64_t now) {
    // The status is stored as the id from the reservation's status table, not the name. The
    // company profile falls back to an empty object.
    return offer_document(recipient, vehicle_choice,
                          desk.reservation().value("companyProfile", json::object()),
                          desk.statuses().id(status_name), amount, comment, actor, now);
}

// The workspace's candidate list, each resolved to a linked user of the company.
struct Recipient {
    json user;    // the linked-users entry
    json choice;  // the candidate's requestedVehicle
};

// Checks run in order: the array is required, not empty, at most `most` entries, each an object,
// each linked. One failure rejects the whole list.
tl::expected<std::vector<Recipient>, ApiError> recipients(const Engine& engine,
                                                          const Context& context,
                                                          std::size_t most) {
    auto sent = TRY(required_array(context.body, "usersToOffer"));
    if (sent.empty()) return tl::unexpected(bad_request("Choose at least one driver"));
    // The size check counts duplicates. With most = 1, two entries for the same uid fail here even
    // though they name one driver.
    if (sent.size() > most)
        return tl::unexpected(bad_request(fmt::format("Choose at most {} drivers at once", most)));
    std::vector<Recipient> found;
    std::set<std::string> seen;
    for (const auto& candidate : sent) {
        if (!candidate.is_object())
            return tl::unexpected(bad_request("\"usersToOffer\" must be a list of drivers"));
        const std::string uid = user_key(candidate);
        auto user = linked_user(engine, context.principal.uid, uid);
        // An empty key is reported as "A driver without id".
        if (!user) {
            return tl::unexpected(bad_request(fmt::format(
                "{} is not linked to this company", uid.empty() ? "A driver without id" : uid)));
        }
        // A repeated uid is skipped after its link check, so the first candidate's
        // requestedVehicle is kept.
        if (!seen.insert(uid).second) continue;
        found.push_back({std::move(*user), candidate.value("requestedVehicle", json())});
    }
    return found;
}

tl::expected<void, ApiError> refuse_blocked(const Context& context, const Desk& desk,
                                            const Recipient& recipient) {
    // Non-TLC trips skip the check entirely.
    if (!desk.is_tlc_trip()) return {};
    const std::string uid = r::text_member(recipient.user, "uid");
    // Skip mode never queries the official source; the stored profile data and any verification
    // recorded by D8 decide the result.
    auto result =
        check_driver(context, desk, recipient.user, uid, recipient.choice, OfficialCheck::Skip);
    if (!result.blocks()) return {};
    return tl::unexpected(conflict(fmt::format("{} cannot take this TLC trip: {}",
                                               display_name(recipient.user), result.message)));
}

// D1
tl::expected<void, ApiError> send_offers(Context& context, Desk& desk, std::int64_t now) {
    // Every recipient is checked before any offer is written, so one blocked driver fails the
    // whole send with a conflict.
    auto terms = TRY(offer_terms(context.body));
    firestore::Engine& engine = context.services.engine();
    auto chosen = TRY(recipients(engine, context, max_recipients));
    for (const auto& recipient : chosen) {
        TRY(refuse_blocked(context, desk, recipient));
    }
    const json actor = person_in_charge(context.principal);
    for (const auto& recipient : chosen) {
        // An existing offer keeps its old status and terms. The reservation's terms and Offered
        // status are still set, even when every recipient was skipped.
        if (desk.find_offer_of(r::text_member(recipient.user, "uid")))
            continue;  // already has one
        desk.put_offer(new_offer(recipient.user, recipient.choice, desk, "Offered", terms.amount,
                                  terms.comment, actor, now));
    }
    desk.set("driverStatus", desk.statuses().id("Offered"));
    set_terms(desk, terms);
    return {};
}

// D2
tl::expected<void, ApiError> send_community_offers(Context& context, Desk& desk, std::int64_t now) {
    // Unlike D1, members who are unlinked, repeated, already offered or blocked are skipped
    // silently. Only a community that is not the company's fails the request.
    auto terms = TRY(offer_terms(context.body));
    auto sent = TRY(required_array(context.body, "communitiesToOffer"));
    if (sent.empty()) return tl::unexpected(bad_request("Choose at least one community"));
    firestore::Engine& engine = context.services.engine();
    const std::string& uid = context.principal.uid;
    json offered = desk.reservation().value("offeredCommunities", json::array());
    // A stored non-array value is replaced by an empty list rather than appended to.
    if (!offered.is_array()) offered = json::array();
    std::vector<json> members;
    for (const auto& community : sent) {
        const std::string id = community.is_object() ? r::text_member(community, "id") : "";
        if (!resources::is_document_id(id) ||
            !r::load_tenant_document(engine, uid, "communities", id)) {
            return tl::unexpected(bad_request(
                fmt::format("The community \"{}\" does not belong to this company", id)));
        }
        // Each community id is recorded once, e.g. sending [c1, c1] stores c1 only once.
        if (std::find(offered.begin(), offered.end(), id) == offered.end()) offered.push_back(id);
        // Members are gathered from every listed community first; a driver who belongs to two of
        // them is deduplicated below.
        for (const auto& member :
             r::load_collection(engine, fmt::format("users/{}/communities/{}/group", uid, id))) {
            members.push_back(member);
        }
    }
    const json actor = person_in_charge(context.principal);
    std::set<std::string> seen;
    for (const auto& member : members) {
        const std::string member_uid = r::text_member(member, "uid");
        auto user = linked_user(engine, uid, member_uid);
        // The short-circuit order matters: unlinked members never enter `seen`, and `seen` is
        // updated before the existing-offer test.
        if (!user || !seen.insert(member_uid).second || desk.find_offer_of(member_uid)) continue;
        // Members who may not take a TLC trip are left out; the others are offered once.
        if (desk.is_tlc_trip() &&
            check_driver(context, desk, user, member_uid, json(), OfficialCheck::Skip).blocks())
            continue;
        desk.put_offer(new_offer(*user, json(), desk, "Offered", terms.amount, terms.comment, actor, now));
    }
    desk.set("offeredCommunities", offered);
    desk.set("driverStatus", desk.statuses().id("Offered"));
    set_terms(desk, terms);
    return {};
}

// D3
tl::expected<void, ApiError> send_direct_assignment(Context& context, Desk& desk, std::int64_t now) {
    // Reuses the recipient checks with a limit of 1 and rewrites the "Choose at most" error into a
    // direct-assignment message. Every other recipient error passes through unchanged.
    auto terms = TRY(offer_terms(context.body));
    firestore::Engine& engine = context.services.engine();
    auto chosen = recipients(engine, context, 1);
    if (!chosen) {
        if (chosen.error().message.starts_with("Choose at most"))
            return tl::unexpected(bad_request("A direct assignment goes to exactly one driver"));
        return tl::unexpected(chosen.error());
    }
    const Recipient& driver = chosen->front();
    // The role comparison is case-insensitive, so "Driver" and "DRIVER" both pass.
    if (r::lower_ascii(r::text_member(driver.user, "role")) != "driver")
        return tl::unexpected(bad_request("A direct assignment goes to a driver"));
    TRY(refuse_blocked(context, desk, driver));

    const json& reservation = desk.reservation();
    const json kept = reservation.value("directAssignmentPreviousState", json());
    // A direct assignment that replaces another keeps the state from before the first one.
    if (!(reservation.value("directAssignment", json()) == true && kept.is_object())) {
        json previous_offers = json::array();
        for (const auto& offer : desk.offers()) {
            json data = offer;
            data.erase("id");
            // Each offer is saved as its id, its status and its remaining data without the id;
            // restore_previous_state reverses this shape.
            previous_offers.push_back({{"resOfferId", offer.at("id")},
                                       {"status", offer.value("status", json())},
                                       {"reservationOfferData", data}});
        }
        desk.set("directAssignmentPreviousState",
                  {{"driverStatus", reservation.value("driverStatus", json())},
                   {"directAssignment", reservation.value("directAssignment", json())},
                   {"assignedDriver", reservation.value("assignedDriver", json())},
                   {"driverAmount", reservation.value("driverAmount", json())},
                   {"offerComment", reservation.value("offerComment", json())},
                   {"offers", previous_offers}});
    }
    // All earlier offers are removed, leaving the single Pre assigned offer for the chosen driver.
    desk.delete_all_offers();
    desk.put_offer(new_offer(driver.user, driver.choice, desk, "Pre assigned", terms.amount, terms.comment,
                              person_in_charge(context.principal), now));
    desk.set("driverStatus", desk.statuses().id("Pre assigned"));
    desk.set("directAssignment", true);
    set_terms(desk, terms);
    return {};
}

// D4
tl::expected<void, ApiError> update_terms(Context& context, Desk& desk, std::int64_t now) {
    auto terms = TRY(offer_terms(context.body));
    // Only the terms change on each offer; status and recipient stay as they are.
    for (auto offer : desk.offers()) {
        offer["driverAmount"] = terms.amount;
        offer["offerComment"] = terms.comment;
        desk.put_offer(std::move(offer));
    }
    set_terms(desk, terms);
    return {};
}

// The offer is located by the card object the client sent, and is not_found when the reservation
// no longer holds it.
tl::expected<std::size_t, ApiError> named_offer(const Desk& desk, const json& body,
                                                std::string_view member) {
    auto card = TRY(required_object(body, member));
    auto index = desk.find_offer(card);
    if (!index)
        return tl::unexpected(
            not_found("The selected offer no longer exists on this reservation."));
    return *index;
}

// D5
tl::expected<void, ApiError> assign_driver(Context& context, Desk& desk, std::int64_t now) {
    auto index = TRY(named_offer(desk, context.body, "offerToAssign"));
    const json offer = desk.offers()[index];
    // The status is read from "status", falling back to "driverStatus". An empty label is reported
    // as "Unassigned".
    const std::string state =
        desk.statuses().label(offer.value("status", offer.value("driverStatus", json())));
    if (state != "Accepted") {
        return tl::unexpected(
            conflict(fmt::format("Only an accepted offer can be assigned; {}'s offer is {}.",
                                 display_name(offer), state.empty() ? "Unassigned" : state)));
    }
    // For TLC trips the driver's current linked-users data is checked again, since the link or
    // licence may have changed after the offer was accepted.
    if (desk.is_tlc_trip()) {
        firestore::Engine& engine = context.services.engine();
        auto user = linked_user(engine, context.principal.uid, r::text_member(offer, "uid"));
        if (!user) {
            return tl::unexpected(conflict(
                fmt::format("{} is no longer linked to this company", display_name(offer))));
        }
        TRY(refuse_blocked(context, desk, {*user, offer.value("requestedVehicle", json())}));
    }
    const json actor = person_in_charge(context.principal);
    // The chosen offer becomes Pre assigned and every other offer, whatever its state, becomes
    // Taken.
    for (std::size_t i = 0; i < desk.offers().size(); ++i)
        desk.move_offer(i, i == index ? "Pre assigned" : "Taken", actor, now);
    desk.set("driverStatus", desk.statuses().id("Pre assigned"));
    return {};
}

// The state saved before a direct assignment, or "Unassigned" when none was saved.
void restore_previous_state(Desk& desk) {
    // Offers are cleared first in both branches. Without a saved snapshot the reservation simply
    // returns to Unassigned.
    const json previous = desk.reservation().value("directAssignmentPreviousState", json());
    desk.delete_all_offers();
    if (!previous.is_object()) {
        desk.set("driverStatus", desk.statuses().id("Unassigned"));
        desk.set("directAssignment", false);
        desk.set("assignedDriver", nullptr);
        desk.set("directAssignmentPreviousState", nullptr);
        return;
    }
    // Entries that are not objects, lack a valid id, or carry non-object data are dropped, not
    // rejected. A non-null saved status overrides the status inside the data.
    for (const auto& entry : previous.value("offers", json::array())) {
        if (!entry.is_object()) continue;
        const std::string id = r::text_member(entry, "resOfferId");
        json data = entry.value("reservationOfferData", json::object());
        if (!resources::is_document_id(id) || !data.is_object()) continue;
        if (entry.contains("status") && !entry["status"].is_null())
            data["status"] = entry["status"];
        data["id"] = id;
        desk.put_offer(std::move(data));
    }
    auto value_or_null = [&](const char* member) {
        auto it = previous.find(member);
        return it == previous.end() ? json() : *it;
    };
    // A missing or null saved driverStatus falls back to Unassigned. The other members are
    // restored as saved, and members absent from the snapshot become null.
    const json status = value_or_null("driverStatus");
    desk.set("driverStatus", status.is_null() ? json(desk.statuses().id("Unassigned")) : status);
    for (const char* member :
         {"directAssignment", "assignedDriver", "driverAmount", "offerComment"})
        desk.set(member, value_or_null(member));
    // The snapshot is cleared so that a later direct assignment takes a fresh one.
    desk.set("directAssignmentPreviousState", nullptr);
}

// D6
tl::expected<void, ApiError> delete_offers(Context& context, Desk& desk, std::int64_t now) {
    // Every card is resolved to an offer id before anything is deleted, so one missing card fails
    // the request without deleting any offer.
    auto sent = TRY(required_array(context.body, "offers"));
    if (sent.empty()) return tl::unexpected(bad_request("Choose the offers to delete"));
    std::vector<std::string> ids;
    for (const auto& card : sent) {
        auto index = desk.find_offer(card);
        if (!index)
            return tl::unexpected(
                not_found("The selected offer no longer exists on this reservation."));
        ids.push_back(desk.offers()[*index].at("id"));
    }
    auto direct = TRY(optional_bool(context.body, "directAssignmentOffer"));
    // With directAssignmentOffer true the listed offers are only validated; the saved snapshot
    // replaces all offers instead.
    if (direct.value_or(false)) {
        restore_previous_state(desk);
    } else {
        for (const auto& id : ids) {
            // Offers are looked up again by id because indices shift after each deletion. Deleting
            // stored indices 0 then 1 would remove the first and third offers.
            if (auto index = desk.find_offer({{"id", id}})) desk.delete_offer(*index);
        }
        // Removing the last offer returns the reservation to Unassigned and forgets which
        // communities were offered.
        if (desk.offers().empty()) {
            desk.set("driverStatus", desk.statuses().id("Unassigned"));
            desk.set("assignedDriver", nullptr);
            desk.set("offeredCommunities", json::array());
        }
    }
    return {};
}

// D7
tl::expected<void, ApiError> revoke_assignment(Context& context, Desk& desk, std::int64_t now) {
    // The found index is unused; the call only makes a stale revoke fail with not_found.
    TRY(named_offer(desk, context.body, "driverToRevoke"));  // the offer must still be there
    auto direct = TRY(optional_bool(context.body, "directAssignment"));
    if (direct.value_or(false)) {
        restore_previous_state(desk);
    } else {
        const json actor = person_in_charge(context.principal);
        // Every offer goes back to Offered, including those that assign_driver had moved to Taken.
        for (std::size_t i = 0; i < desk.offers().size(); ++i)
            desk.move_offer(i, "Offered", actor, now);
        desk.set("driverStatus", desk.statuses().id("Offered"));
        desk.set("directAssignment", nullptr);
        desk.set("assignedDriver", nullptr);
    }
    // The assignment that passed the TLC check is gone.
    desk.set("tlcAssignmentSnapshot", nullptr);
    return {};
}

// D8
Reply tlc_assignment_preflight(Context& context) {
    // Does not go through desk_action, and commits only when at least one verification was
    // recorded. A pure check leaves the reservation untouched.
    auto desk = TRY(open_desk(context));
    auto live = TRY(optional_bool(context.body, "liveOfficialCheck"));
    auto candidates = TRY(required_array(context.body, "candidates"));
    // The limit counts all entries before any are validated.
    if (candidates.size() > max_recipients)
        return tl::unexpected(
            bad_request(fmt::format("Check at most {} drivers at once", max_recipients)));
    firestore::Engine& engine = context.services.engine();
    // Only an explicit liveOfficialCheck of true queries the official source; a missing value
    // means Skip.
    const auto official = live.value_or(false) ? OfficialCheck::Live : OfficialCheck::Skip;
    const auto now = r::now_seconds();
    json results = json::array();
    bool recorded = false;
    for (const auto& candidate : candidates) {
        if (!candidate.is_object())
            return tl::unexpected(
                bad_request("\"candidates\" must be a list of {driverUid, selectedVehicle}"));
        auto uid = TRY(required_string(candidate, "driverUid"));
        // An unlinked uid is still checked, with no driver data, and its result is returned rather
        // than rejected.
        auto user = linked_user(engine, context.principal.uid, uid);
        auto result = check_driver(context, desk, user, uid,
                                   candidate.value("selectedVehicle", json()), official);
        // Results follow the order of the candidates as sent.
        results.push_back(result.to_json(uid));
        if (!result.verified) continue;
        // A passed live check is remembered on the driver's offer for later (not live) checks.
        if (auto index = desk.find_offer_of(uid)) {
            json offer = desk.offers()[*index];
            json verification = *result.verified;
            verification["checkedAt"] = now;
            offer["tlcPreAssignmentVerification"] = verification;
            desk.put_offer(std::move(offer));
            recorded = true;
        }
    }
    if (recorded) {
        TRY(desk.commit(now));
    }
    return ok({{"results", results}});
}

struct FlashDriver {
    std::string name, phone, plate, licence, email;
    double amount = 0;
};

// Trims the ends, turns any whitespace into a space and collapses runs. "  Ann \t  Lee " becomes
// "Ann Lee".
std::string collapsed(std::string_view text) {
    std::string out;
    for (char c : r::trimmed(text)) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && !out.empty() && out.back() == ' ') continue;
        out += space ? ' ' : c;
    }
    return out;
}

// Five text fields plus the amount make the six fields the error message mentions. Each must be
// non-empty after collapsing and at most 200 characters.
tl::expected<FlashDriver, ApiError> flash_driver(const json& body) {
    FlashDriver driver;
    struct Field {
        const char* member;
        std::string* target;
    };
    for (auto [member, target] :
         {Field{"driverName", &driver.name}, Field{"driverPhone", &driver.phone},
          Field{"vehiclePlate", &driver.plate}, Field{"driverTlcLicenseNumber", &driver.licence},
          Field{"driverEmail", &driver.email}}) {
        auto value = TRY(optional_string(body, member));
        *target = collapsed(value.value_or(""));
        if (target->empty() || target->size() > 200)
            return tl::unexpected(
                bad_request("Complete all six required fields before the live TLC check."));
    }
    // Plate and licence are normalized after the length check, so the 200-character limit applies
    // to the collapsed input.
    driver.plate = tlc::normalized_plate(driver.plate);
    driver.licence = tlc::normalized_licence(driver.licence);
    driver.email = r::lower_ascii(driver.email);
    if (!auth::looks_like_email(driver.email))
        return tl::unexpected(bad_request("Enter a valid driver email before the live TLC check."));
    // The same number rule as driver_amount, but with the flash error message.
    auto it = body.find("driverAmount");
    if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
        it->get<double>() < 0)
        return tl::unexpected(bad_request("Driver amount must be zero or greater."));
    driver.amount = it->get<double>();
    return driver;
}

// eligible is true only when the licence and the vehicle both pass. official_name and vehicle are
// filled in whatever the outcome.
struct FlashCheck {
    bool eligible = false;
    std::string message;
    std::string official_name;
    tlc::VehicleStanding vehicle;
};

tl::expected<FlashCheck, ApiError> live_flash_check(const Context& context,
                                                    const FlashDriver& driver) {
    // Without the official source the live check is refused with 503 before any lookup.
    if (!test_state(context).official_source_available) {
        return tl::unexpected(ApiError{
            503,
            "The official TLC source is unavailable right now. Try the live check again later."});
    }
    const auto& registry = tlc::Registry::fixture();
    const std::string today = tlc::today_in_new_york();
    const auto standing = registry.driver(driver.licence, today);
    FlashCheck check;
    check.official_name = standing.official_name;
    // The vehicle is looked up even when the licence fails, so D9 can still report an official
    // name.
    check.vehicle = registry.vehicle(driver.plate, today);
    // The licence is checked before the vehicle, and only the first failure is reported. Any
    // standing other than Unknown or Expired counts as passing.
    if (standing.standing == tlc::Standing::Unknown) {
        check.message =
            fmt::format("TLC license {} was not found in the official registry.", driver.licence);
    } else if (standing.standing == tlc::Standing::Expired) {
        check.message =
            fmt::format("TLC license {} expired on {}.", driver.licence, standing.expires);
    } else if (check.vehicle.standing == tlc::Standing::Unknown) {
        check.message =
            fmt::format("Vehicle plate {} is not a licensed TLC vehicle.", driver.plate);
    } else if (check.vehicle.standing == tlc::Standing::Expired) {
        check.message = fmt::format("The TLC vehicle licence of plate {} expired on {}.",
                                    driver.plate, check.vehicle.expires);
    } else {
        check.eligible = true;
        // The base name is appended after a space only when it is present; otherwise only the base
        // number is shown.
        check.message = fmt::format(
            "Driver and vehicle are active with the TLC (base {}{}).", check.vehicle.base_number,
            check.vehicle.base_name.empty() ? "" : " " + check.vehicle.base_name);
    }
    return check;
}

// The name of the driver a flash assignment would replace, or "".
std::string current_driver_label(const json& reservation) {
    // assignedDriver is checked before flashAssignment. A non-empty string is returned as it is,
    // and a non-empty object gives its display name.
    for (const char* member : {"assignedDriver", "flashAssignment"}) {
        auto it = reservation.find(member);
        if (it == reservation.end() || it->is_null()) continue;
        if (it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
        if (it->is_object() && !it->empty()) return display_name(*it);
    }
    return {};
}

// D9
Reply flash_preflight(Context& context) {
    // Read-only: nothing is committed. An empty official name or replacement label is answered as
    // null.
    auto desk = TRY(open_desk(context));
    auto driver = TRY(flash_driver(context.body));
    auto check = TRY(live_flash_check(context, driver));
    const std::string replaced = current_driver_label(desk.reservation());
    return ok(
        {{"eligible", check.eligible},
         {"message", check.message},
         {"officialDriverName", check.official_name.empty() ? json() : json(check.official_name)},
         {"replacement", replaced.empty() ? json() : json({{"label", replaced}})}});
}

// D10
Reply flash_assign(Context& context) {
    // All validation and the live check happen before the desk is changed; an ineligible driver
    // gets a conflict carrying the check's message.
    auto desk = TRY(open_desk(context));
    auto driver = TRY(flash_driver(context.body));
    auto check = TRY(live_flash_check(context, driver));
    if (!check.eligible) return tl::unexpected(conflict(check.message));
    const auto now = r::now_seconds();
    const json actor = person_in_charge(context.principal);
    // The current assignment is revoked: every open offer goes to someone else now.
    for (std::size_t i = 0; i < desk.offers().size(); ++i) {
        const auto& offer = desk.offers()[i];
        if (desk.statuses().label(offer.value("status", json())) != "Taken")
            desk.move_offer(i, "Taken", actor, now);
    }
    // The flash driver is stored both as assignedDriver and as flashAssignment; the plate sits
    // where linked drivers keep their requestedVehicle.
    const json flash = {{"name", driver.name},
                        {"displayName", driver.name},
                        {"email", driver.email},
                        {"phone", driver.phone},
                        {"driverAmount", driver.amount},
                        {"assignmentMode", "flash"},
                        {"driverTlcLicenseNumber", driver.licence},
                        {"requestedVehicle", {{"mainInfo", {{"plate", driver.plate}}}}}};
    desk.set("driverStatus", desk.statuses().id("Assigned"));
    desk.set("assignedDriver", flash);
    desk.set("flashAssignment", flash);
    // The direct-assignment snapshot is cleared, so a later restore_previous_state finds none and
    // falls back to Unassigned.
    desk.set("directAssignment", false);
    desk.set("directAssignmentPreviousState", nullptr);
    desk.set("driverAmount", driver.amount);
    // This records what passed the live check; revoke_assignment clears it again.
    desk.set("tlcAssignmentSnapshot", {{"assignmentMode", "flash"},
                                        {"driverTlcLicenseNumber", driver.licence},
                                        {"officialDriverName", check.official_name},
                                        {"vehiclePlate", driver.plate},
                                        {"baseNumber", check.vehicle.base_number},
                                        {"baseName", check.vehicle.base_name},
                                        {"checkedAt", now}});
    TRY(desk.commit(now));
    return answer_with(desk);
}

}  // namespace

std::vector<Endpoint> endpoints() {
    struct Route {
        const char* method;
        const char* pattern;
        EndpointHandler handler;
    };
    std::vector<Endpoint> table;
    // D1-D7 share desk_action. D8-D10 carry {id} in their pattern, so open_desk takes the
    // reservation from the path instead of the body.
    for (auto [method, pattern, handler] : {
             Route{"PATCH", "reservations/offers/send", desk_action(send_offers)},
             Route{"PATCH", "reservations/offers/communities/send", desk_action(send_community_offers)},
             Route{"PATCH", "reservations/direct-assignation/send", desk_action(send_direct_assignment)},
             Route{"PATCH", "reservations/offers/update-terms", desk_action(update_terms)},
             Route{"PATCH", "reservations/offers/assign-driver", desk_action(assign_driver)},
             Route{"PATCH", "reservations/offers/delete", desk_action(delete_offers)},
             Route{"PATCH", "reservations/assignation/revoke", desk_action(revoke_assignment)},
             Route{"POST", "reservations/{id}/tlc-assignment-preflight", tlc_assignment_preflight},
             Route{"POST", "reservations/{id}/flash-assignment/preflight", flash_preflight},
             Route{"PATCH", "reservations/{id}/flash-assignment", flash_assign},
         }) {
        // Each handler is wrapped with its own pattern string, so test hooks must name a route
        // exactly as it is written in this table.
        table.push_back({method, pattern, failable(pattern, handler)});
    }
    return table;
}

}  // namespace lc::api::dispatch
