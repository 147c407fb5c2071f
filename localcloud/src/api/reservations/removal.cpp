/*
 * Registers two endpoints that take a reservation out of service: a widget cancel route whose
 * tenant comes from the ownerUid path segment, and a plain delete route. Cancel requires the
 * stored record to name the company profile and client given in the path. It then sets the status
 * named Cancelled, commits the record with its change and activity notices together, and sends
 * cancellation mails only afterwards. Delete refuses a record with any net payment, removes the
 * offers and job-logs children in batches, and removes the reservation and writes its notices in a
 * final flush.
 */
#include "api/reservations/endpoints.hpp"

#include <fmt/format.h>

#include <utility>

#include "api/batched_commit.hpp"
#include "api/reservations/endpoint_support.hpp"
#include "api/reservations/mails.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::reservations {

namespace {

using Engine = firestore::Engine;

Reply cancel_reservation(Context& context) {
    firestore::Engine& engine = context.services.engine();
    auto stored = TRY(stored_reservation(engine, context));
    const std::string number = number_or_id(stored);
    // Either ownership mismatch answers with a conflict before anything is written.
    if (company_profile_id_of(stored) != context.param("companyProfileId")) {
        return tl::unexpected(conflict(
            fmt::format("Reservation #{} does not belong to that company profile", number)));
    }
    if (client_id_of(stored) != context.param("clientId")) {
        return tl::unexpected(
            conflict(fmt::format("Reservation #{} does not belong to that client", number)));
    }
    // Both spellings are looked up, so a status list using either one works.
    auto cancelled = status_id(engine, "reservation", {"Cancelled", "Canceled"});
    if (!cancelled) {
        return tl::unexpected(
            conflict("No reservation status is named \"Cancelled\"; add it to the statuses first"));
    }
    nlohmann::json record = stored;
    // A reservation that is already cancelled is neither rewritten, noticed nor mailed, yet the
    // call still succeeds with the record, so repeating it changes nothing.
    if (text_member(record, "reservationStatus") != *cancelled) {
        const std::string& uid = context.principal.uid;
        const std::int64_t now = now_seconds();
        record["reservationStatus"] = *cancelled;
        record["updatedAt"] = now;
        std::vector<firestore::Write> writes;
        writes.push_back(firestore::set_write(
            reservation_path(uid, record["id"].get<std::string>()), reservation_fields(record)));
        add_change_notice(writes, uid, record["id"].get<std::string>(),
                          record.value("readableId", nlohmann::json()), "reservation", now);
        add_reservation_notice(writes, context, activity::ReservationEvent::Cancelled,
                               record["id"].get<std::string>(),
                               record.value("readableId", nlohmann::json()));
        // Mails go out only after the commit succeeds, so a failed save sends no cancellation
        // mail.
        TRY(commit(engine, std::move(writes)));
        send_mails(context, record["id"].get<std::string>(), cancellation_mails(record));
    }
    return ok({{"reservationStatus", *cancelled}, {"reservation", record}});
}

Reply delete_reservation(Context& context) {
    firestore::Engine& engine = context.services.engine();
    auto stored = TRY(stored_reservation(engine, context));
    // A partially paid reservation is refused as well. A reservation with no transactions counts
    // as an empty array, which nets 0 and may be deleted.
    if (net_paid_cents(stored.value("transactions", nlohmann::json::array())) > 0) {
        return tl::unexpected(
            conflict(fmt::format("Reservation #{} is paid or partially paid and cannot be deleted. "
                                 "Refund its payments or cancel it instead.",
                                 number_or_id(stored))));
    }
    const std::string& uid = context.principal.uid;
    const std::string id = stored.at("id");
    const std::string path = reservation_path(uid, id);
    // Sub-collections go first, in batches, so that a failure never leaves orphaned offers or
    // logs behind a reservation that is already gone.
    BatchedCommitter batches(engine);
    // Batching errors are turned into one server failure that carries the underlying reason.
    auto unsaved = [](const std::string& why) {
        return tl::unexpected(server_failure("Unable to save the reservation", why));
    };
    for (const char* collection : {"offers", "job-logs"}) {
        // Each child is deleted by its own id under the reservation's path. The child's "id" must
        // be a string, because get<std::string> throws otherwise.
        for (const auto& child : load_collection(engine, fmt::format("{}/{}", path, collection))) {
            if (auto saved = batches.add(firestore::delete_write(
                    fmt::format("{}/{}/{}", path, collection, child["id"].get<std::string>())));
                !saved)
                return unsaved(saved.error());
        }
    }
    std::vector<firestore::Write> writes;
    writes.push_back(firestore::delete_write(path));
    add_change_notice(writes, uid, id, stored.value("readableId", nlohmann::json()), "reservation",
                      now_seconds());
    add_reservation_notice(writes, context, activity::ReservationEvent::Deleted, id,
                           stored.value("readableId", nlohmann::json()));
    // The reservation's delete and both notices travel in the final flush, after every queued
    // child delete.
    if (auto saved = batches.flush(std::move(writes)); !saved) return unsaved(saved.error());
    return ok({{"id", id}, {"deleted", true}});
}

}  // namespace

std::vector<Endpoint> removal_endpoints() {
    return {
        {"PATCH", "widget/{ownerUid}/{companyProfileId}/{clientId}/reservations/{id}/cancel",
         cancel_reservation, Tenant::with_path("ownerUid")},
        {"DELETE", "reservations/{id}", delete_reservation},
    };
}

}  // namespace lc::api::reservations
