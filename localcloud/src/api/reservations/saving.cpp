/*
 * Serves the create, update and update-preview endpoints for reservations. Create validates the
 * body and the company profile, numbers the reservation, and strips server-owned members from the
 * sent record before setting them itself. It may then reset copied dispatch state, mark a quote,
 * snapshot the dispatching base, create a new client and charge a payment, and it commits the
 * client, reservation and notice writes in one commit before any mail is sent. Update overlays the
 * sent members on the stored record through merged_record, which keeps server-owned members, and
 * preview runs the same merge only to show the mails an update would send.
 */
#include "api/reservations/endpoints.hpp"

#include <fmt/format.h>

#include <utility>

#include "api/payments/collect.hpp"
#include "api/reservations/endpoint_support.hpp"
#include "api/reservations/mails.hpp"
#include "api/reservations/numbers.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::reservations {

namespace {

using Engine = firestore::Engine;

// Members only the server writes; an update keeps the stored values whatever the body says.
const std::vector<std::string_view> server_owned_members = {"readableId",
                                                            "createdAt",
                                                            "userReservationTenantUid",
                                                            "ownerUserId",
                                                            "transactions",
                                                            "dispatchingBaseSnapshot",
                                                            "tlcAssignmentSnapshot",
                                                            "tlcTripEvents",
                                                            "directAssignmentPreviousState",
                                                            "acceptedOffers",
                                                            "offeredCommunities",
                                                            "flashAssignment",
                                                            "commercialPartnerMirror",
                                                            "autoBookingRequest",
                                                            "duration"};


// The record's essentials, with messages that say what to fill in.
tl::expected<nlohmann::json, ApiError> checked_profile(const Engine& engine, const Context& context,
                                                       const nlohmann::json& record) {
    // The profile id comes from a companyProfile object's id or uid, or else from
    // companyProfileId.
    const std::string profile_id = company_profile_id_of(record);
    if (profile_id.empty())
        return tl::unexpected(bad_request("Choose the company profile of the reservation"));
    // The lookup is made under the caller's own uid, so a profile from another tenant reads as
    // absent and is refused.
    auto profile =
        load_tenant_document(engine, context.principal.uid, "company-profiles", profile_id);
    if (!profile) {
        return tl::unexpected(bad_request(
            fmt::format("The company profile \"{}\" does not belong to this company", profile_id)));
    }
    return *profile;
}

tl::expected<void, ApiError> check_essentials(const nlohmann::json& record, bool quote) {
    // "day" must be a positive JSON number, so a numeric string such as "1700000000" is refused.
    if (!record.contains("day") || !record["day"].is_number() || record["day"].get<double>() <= 0) {
        return tl::unexpected(bad_request("\"day\" must be the pickup time in Unix seconds"));
    }
    // Each address may be a plain string or an object with an address-like member; a blank one is
    // refused and named by its member.
    for (const auto& [member, label] : {std::pair{"pu", "pickup"}, std::pair{"do", "drop-off"}}) {
        if (!record.contains(member) || place_text(record[member]).empty()) {
            return tl::unexpected(
                bad_request(fmt::format("Enter the {} address (\"{}\")", label, member)));
        }
    }
    std::string vehicle = text_member(record, "vehicleTypeId");
    // When vehicleTypeId is blank, vehicleType is used instead, either as a string or through an
    // object's id.
    if (vehicle.empty() && record.contains("vehicleType")) {
        const auto& type = record["vehicleType"];
        vehicle = type.is_string() ? type.get<std::string>() : text_member(type, "id");
    }
    if (vehicle.empty())
        return tl::unexpected(bad_request("Choose the vehicle type (\"vehicleTypeId\")"));
    // The status is required only when not quoting, because a quote gets its status from
    // mark_quote_sent. Update always passes true here.
    if (!quote && text_member(record, "reservationStatus").empty()) {
        return tl::unexpected(bad_request("Choose the reservation status (\"reservationStatus\")"));
    }
    return {};
}

bool same_person(const nlohmann::json& a, const nlohmann::json& b) {
    // The comparison ignores ASCII case. Two entries that both lack all three members count as the
    // same person.
    for (const char* member : {"firstName", "lastName", "email"}) {
        if (lower_ascii(text_member(a, member)) != lower_ascii(text_member(b, member)))
            return false;
    }
    return true;
}

// A client sent with `new: true` becomes a client document with its passengers; the record
// then names the stored client and passengers by id.
void create_sent_client(nlohmann::json& record, std::vector<firestore::Write>& writes,
                        std::string_view uid, std::int64_t now) {
    auto client = record.find("client");
    // Only a client whose "new" is exactly true is created; any other client is left as sent.
    if (client == record.end() || !client->is_object() || client->value("new", false) != true)
        return;
    const std::string client_id = new_document_id();
    nlohmann::json stored = nlohmann::json::object();
    // Only these members are copied, so the "new" flag and the passenger list never reach the
    // stored client.
    for (const char* member : {"type", "name", "firstName", "lastName", "companyName", "email",
                               "phone", "additionalPhone"}) {
        if (client->contains(member)) stored[member] = (*client)[member];
    }
    if (text_member(stored, "name").empty()) {
        stored["name"] =
            trimmed(text_member(stored, "firstName") + " " + text_member(stored, "lastName"));
    }
    if (!stored.contains("type")) stored["type"] = "individual";
    auto fields = firestore::plain_to_fields(stored);
    fields["createdAt"] = firestore::timestamp_value({now, 0});
    writes.push_back(firestore::set_write(fmt::format("users/{}/clients/{}", uid, client_id),
                                          std::move(fields)));

    std::vector<nlohmann::json> created;
    // Each passenger is iterated by value, so erasing key and id here leaves the sent client
    // untouched. Guest passengers are not stored.
    for (auto passenger : client->value("passengers", nlohmann::json::array())) {
        if (!passenger.is_object() || passenger.value("guest", false) == true) continue;
        passenger.erase("key");
        // A fresh id is drawn even when the sent passenger carried one, and the sent id is erased
        // before the fields are built.
        const std::string passenger_id =
            new_document_id();  // a new client's passengers are new too
        passenger.erase("id");
        writes.push_back(firestore::set_write(
            fmt::format("users/{}/clients/{}/passengers/{}", uid, client_id, passenger_id),
            firestore::plain_to_fields(passenger)));
        passenger["id"] = passenger_id;
        created.push_back(std::move(passenger));
    }
    stored["id"] = client_id;
    record["client"] = stored;
    if (auto passengers = record.find("passengers");
        passengers != record.end() && passengers->is_array()) {
        // The record's passengers take the new ids of created passengers that match by first name,
        // last name and email. When several match, the last one wins.
        for (auto& entry : *passengers) {
            if (!entry.is_object() || entry.value("guest", false) == true) continue;
            for (const auto& made : created) {
                if (same_person(entry, made)) entry["id"] = made["id"];
            }
        }
    }
    auto& lead = record["passenger"];
    if (!lead.is_object()) lead = nlohmann::json::object();
    // An id already set on the lead passenger is kept. Otherwise it becomes the first created
    // passenger's id, or the client's id when no passenger was created.
    if (!lead.contains("id") || lead["id"].is_null()) {
        lead["id"] = created.empty() ? client_id : created.front()["id"].get<std::string>();
    }
}

void mark_quote_sent(const Engine& engine, nlohmann::json& record, std::int64_t now) {
    record["reservationStatus"] =
        status_id(engine, "reservation", {"Quoted"}).value_or("Eni0aM7IqPYqG7ZYCPBn");
    record["requestQuote"] = true;
    record["quoteRequest"] = false;
    // quoteSentAt is a thousand times the now value that createdAt and updatedAt receive.
    record["quoteSentAt"] = now * 1000;
}

std::vector<Mail> quotation_mails(const nlohmann::json& record) {
    std::vector<Mail> mails;
    auto recipients = recipients_for("quotation", record);
    // Only the first recipient found gets the quotation.
    if (!recipients.empty()) mails.push_back(compose_mail("quotation", record, recipients.front()));
    return mails;
}

void refresh_payment_status(const Engine& engine, nlohmann::json& record) {
    if (auto label = payment_label(record)) {
        // paymentStatus changes only when there is a label and a payment status carries that name;
        // otherwise the stored value stays.
        if (auto id = status_id(engine, "payment", {*label})) record["paymentStatus"] = *id;
    }
}

// The payment collected together with a new reservation, charged and recorded exactly as
// submit-payment does: a card the network refuses stops the save (402) and nothing is stored.
tl::expected<void, ApiError> record_collection(const Engine& engine, Context& context,
                                               nlohmann::json& record) {
    auto transaction = context.body.value("transaction", nlohmann::json::object());
    // A missing, non-object or empty transaction means nothing is charged and the save goes ahead.
    if (!transaction.is_object() || transaction.empty()) return {};
    const auto payment_data = context.body.value("paymentData", nlohmann::json::object());
    auto entry = TRY(payments::collected_entry(context, engine, record, transaction, payment_data,
                                           nlohmann::json::array()));
    // The transactions list becomes just this one entry; create has already cleared any
    // transactions that were sent.
    record["transactions"] = nlohmann::json::array({entry});
    refresh_payment_status(engine, record);
    return {};
}

void add_dispatching_base(nlohmann::json& record, const nlohmann::json& profile, std::int64_t now) {
    auto claim = profile.value("tlcBaseClaim", nlohmann::json::object());
    // Only a claim whose status matches "approved" is snapshotted. The license number falls back
    // to licenseNumber, and the legal name falls back to the profile's name.
    if (!claim.is_object() || !same_name(text_member(claim, "status"), "approved")) return;
    std::string license = text_member(claim, "baseLicenseNumber");
    if (license.empty()) license = text_member(claim, "licenseNumber");
    std::string legal = text_member(claim, "legalBusinessName");
    if (legal.empty()) legal = text_member(profile, "name");
    record["dispatchingBaseSnapshot"] = {{"baseLicenseNumber", license},
                                         {"legalBusinessName", legal},
                                         {"companyProfileId", text_member(profile, "id")},
                                         {"capturedAt", now}};
}

// A copy starts its own life: no dispatch, no trip progress and no payments.
void reset_duplicate(const Engine& engine, nlohmann::json& record) {
    // The driver status becomes the id of the status named Unassigned, or "" when no such status
    // exists.
    record["driverStatus"] = status_id(engine, "driver", {"Unassigned"}).value_or("");
    record["assignedDriver"] = nullptr;
    record["offers"] = nlohmann::json::array();
    record["offeredCommunities"] = nlohmann::json::array();
    record["directAssignment"] = false;
    record["acceptedOffers"] = 0;
    record["tripStatus"] = nullptr;
    for (const char* member :
         {"flashAssignment", "tlcAssignmentSnapshot", "directAssignmentPreviousState", "driver",
          "offerAssigned", "tlcTripEvents"}) {
        record.erase(member);
    }
}

Reply create_reservation(Context& context) {
    auto sent = TRY(required_object(context.body, "reservation"));
    auto collect = TRY(optional_bool(context.body, "collect"));
    auto quote = TRY(optional_bool(context.body, "sendQuote"));
    // Only a JSON true marks a duplicate; a missing or non-boolean value does not.
    const bool duplicate = context.body.value("duplication", nlohmann::json()) == true;
    firestore::Engine& engine = context.services.engine();
    auto profile = TRY(checked_profile(engine, context, sent));
    // Validation runs before numbering, so a rejected body uses up no reservation number.
    TRY(check_essentials(sent, quote.value_or(false)));

    const std::string& uid = context.principal.uid;
    auto number = next_reservation_number(context.services.database, uid);
    if (!number)
        return tl::unexpected(server_failure("Unable to number the reservation", number.error()));
    const std::int64_t now = now_seconds();
    const std::string id = new_document_id();
    nlohmann::json record = sent;
    // Any sent id and server-owned members are removed, so the body cannot preset them; the lines
    // below set them again.
    record.erase("id");
    for (auto member : server_owned_members) record.erase(member);
    record["readableId"] = *number;
    record["userReservationTenantUid"] = uid;
    record["ownerUserId"] = uid;
    record["createdAt"] = now;
    record["updatedAt"] = now;
    record["transactions"] = nlohmann::json::array();
    record["paymentStatus"] = nullptr;
    // A driver status that was sent is kept; only a blank one gets the Unassigned default.
    if (text_member(record, "driverStatus").empty()) {
        record["driverStatus"] = status_id(engine, "driver", {"Unassigned"}).value_or("");
    }
    // The duplicate reset runs after the defaults, and the quote marking after the reset, so a
    // quoted copy ends up with the quote's status and an Unassigned driver.
    if (duplicate) reset_duplicate(engine, record);
    if (quote.value_or(false)) mark_quote_sent(engine, record, now);
    add_dispatching_base(record, profile, now);

    std::vector<firestore::Write> writes;
    // The new client's writes are queued ahead of the reservation's write in the same commit.
    create_sent_client(record, writes, uid, now);
    // Sending a quote takes precedence: a quoted reservation is never charged, even when collect
    // is true.
    if (collect.value_or(false) && !quote.value_or(false)) {
        TRY(record_collection(engine, context, record));
    }
    writes.push_back(firestore::set_write(reservation_path(uid, id), reservation_fields(record)));
    add_change_notice(writes, uid, id, record["readableId"], "reservation", now);
    add_reservation_notice(writes, context, activity::ReservationEvent::Created, id,
                           record["readableId"]);
    TRY(commit(engine, std::move(writes)));
    if (quote.value_or(false)) send_mails(context, id, quotation_mails(record));
    // The id is set only on the copy returned to the caller, after the reservation's fields were
    // built.
    record["id"] = id;
    return ok({{"id", id}, {"readableId", *number}, {"reservation", record}});
}

// The stored record overlaid with what the body sends, server-owned members kept.
nlohmann::json merged_record(const nlohmann::json& stored, const nlohmann::json& sent) {
    // The merge happens at the top level only, so a sent "passenger" object replaces the stored
    // one whole rather than merging into it.
    nlohmann::json merged = stored;
    for (const auto& [member, value] : sent.items()) {
        if (member != "id") merged[member] = value;
    }
    // Each server-owned member takes its stored value back, or is erased when the stored record
    // lacks it, so the body can neither change nor add one.
    for (auto member : server_owned_members) {
        if (stored.contains(member)) {
            merged[std::string(member)] = stored[std::string(member)];
        } else {
            merged.erase(std::string(member));
        }
    }
    merged["id"] = stored["id"];
    return merged;
}

Reply update_reservation(Context& context) {
    auto sent = TRY(required_object(context.body, "reservation"));
    auto notify = TRY(optional_bool(context.body, "sendNotifications"));
    auto quote = TRY(optional_bool(context.body, "sendQuote"));
    firestore::Engine& engine = context.services.engine();
    auto stored = TRY(stored_reservation(engine, context));

    nlohmann::json record = merged_record(stored, sent);
    // The profile is checked again only when the merged record names a different one.
    if (company_profile_id_of(record) != company_profile_id_of(stored)) {
        TRY(checked_profile(engine, context, record));
    }
    // Passing true means an update never demands a reservation status.
    TRY(check_essentials(record, true));
    const std::string& uid = context.principal.uid;
    const std::string id = stored.at("id");
    const std::int64_t now = now_seconds();
    if (quote.value_or(false)) mark_quote_sent(engine, record, now);
    record["updatedAt"] = now;
    std::vector<firestore::Write> writes;
    create_sent_client(record, writes, uid, now);
    writes.push_back(firestore::set_write(reservation_path(uid, id), reservation_fields(record)));
    add_change_notice(writes, uid, id, record.value("readableId", nlohmann::json()), "reservation",
                      now);
    add_reservation_notice(writes, context, activity::ReservationEvent::Updated, id,
                           record.value("readableId", nlohmann::json()));
    TRY(commit(engine, std::move(writes)));
    std::vector<Mail> mails;
    // Quotation mails replace update mails, so sendNotifications has no effect when a quote is
    // sent.
    if (notify.value_or(false) && !quote.value_or(false)) mails = update_mails(stored, record);
    if (quote.value_or(false)) mails = quotation_mails(record);
    send_mails(context, id, mails);
    return ok({{"reservation", record}});
}

Reply preview_update(Context& context) {
    // The reservation is named by reservationId in the body. A missing record answers not found,
    // and nothing is written.
    auto id = TRY(required_string(context.body, "reservationId"));
    auto sent = TRY(required_object(context.body, "reservation"));
    firestore::Engine& engine = context.services.engine();
    auto stored = load_reservation(engine, context.principal.uid, id);
    if (!stored) return tl::unexpected(not_found(std::string(unavailable_message)));
    nlohmann::json mails = nlohmann::json::array();
    for (const auto& mail : update_mails(*stored, merged_record(*stored, sent)))
        mails.push_back(mail.preview());
    return ok({{"mails", mails}});
}

}  // namespace

// Create and preview are POST routes; update is a PATCH with the reservation id in the path.
std::vector<Endpoint> saving_endpoints() {
    return {
        {"POST", "reservation/create", create_reservation},
        {"POST", "reservation/update/preview", preview_update},
        {"PATCH", "reservation/update/{id}", update_reservation},
    };
}

}  // namespace lc::api::reservations
