/*
 * Builds the notices for reservation and partner-link events and turns a Notice into a server-side
 * set write under users/{tenant_uid}/notifications with a fresh document id. reservation_notice
 * and user_linking_notice only fill a Notice. Nothing is stored until add_notification appends its
 * write and the caller commits the batch. now_millis supplies the wall-clock time that callers
 * pass in as at_millis.
 */
#include "api/activity/notifications.hpp"

#include <fmt/format.h>

#include <chrono>

#include "auth/random_text.hpp"
#include "firestore/value.hpp"

namespace lc::api::activity {

std::int64_t now_millis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void add_notification(std::vector<firestore::Write>& writes, std::string_view tenant_uid,
                      const Notice& notice, std::int64_t at_millis) {
    // Targets become top-level members of the stored record. update() then sets the fixed members
    // over them, so a target sharing one of those names is overwritten. Each notice starts unread
    // and not dismissed.
    nlohmann::json record = notice.targets;
    record.update({{"type", notice.type},
                   {"typeLabel", notice.type_label},
                   {"message", notice.message},
                   {"readed", false},
                   {"readed_at", nullptr},
                   {"dismissed", false},
                   {"dismissed_at", nullptr}});
    // The user member is left out entirely when there is no email.
    if (!notice.user_email.empty()) record["user"] = {{"email", notice.user_email}};
    firestore::Fields fields = firestore::plain_to_fields(record);
    // created_at is set after the conversion so it is stored as a timestamp rather than a number:
    // 1'700'000'000'123 gives 1'700'000'000 seconds and 123'000'000 nanoseconds.
    fields["created_at"] = firestore::timestamp_value(
        {at_millis / 1000, static_cast<std::int32_t>((at_millis % 1000) * 1'000'000)});
    // Each call draws a new id, so two calls for the same event store two notices.
    writes.push_back(firestore::set_write(
        fmt::format("users/{}/notifications/{}", tenant_uid, lc::new_document_id()),
        std::move(fields)));
}

Notice reservation_notice(ReservationEvent event, std::string_view reservation_id,
                          std::string_view readable_number, std::string_view actor_email) {
    // With no readable number the id is shown instead: ("r1", "") gives "Reservation #r1 was
    // deleted."
    const std::string number =
        readable_number.empty() ? std::string(reservation_id) : std::string(readable_number);
    Notice notice;
    notice.type = "reservation";
    notice.user_email = actor_email;
    switch (event) {
        case ReservationEvent::Created:
            notice.type_label = "New reservation";
            notice.message = fmt::format("Reservation #{} was created.", number);
            break;
        case ReservationEvent::Updated:
            notice.type_label = "Reservation updated";
            notice.message = fmt::format("Reservation #{} was updated.", number);
            break;
        case ReservationEvent::Cancelled:
            notice.type_label = "Reservation cancelled";
            notice.message = fmt::format("Reservation #{} was cancelled.", number);
            break;
        case ReservationEvent::Deleted:
            // The reservation is gone: the notice names it but leads nowhere.
            notice.type_label = "Reservation deleted";
            notice.message = fmt::format("Reservation #{} was deleted.", number);
            notice.targets["deletedReservationId"] = reservation_id;
            // Returning here skips the reservationId target that the other events get below.
            return notice;
    }
    notice.targets["reservationId"] = reservation_id;
    return notice;
}

Notice user_linking_notice(LinkingEvent event, std::string_view other_email) {
    Notice notice;
    notice.type = "user-linking";
    notice.user_email = other_email;
    // With no email the message says "A partner", and since user_email is then empty the stored
    // notice has no user member. These notices carry no targets.
    const std::string who =
        other_email.empty() ? std::string("A partner") : std::string(other_email);
    switch (event) {
        case LinkingEvent::RequestReceived:
            notice.type_label = "Partner request";
            notice.message = fmt::format("{} sent you a partner request.", who);
            break;
        case LinkingEvent::Accepted:
            notice.type_label = "Partner linked";
            notice.message = fmt::format("{} accepted your partner request.", who);
            break;
        case LinkingEvent::Rejected:
            notice.type_label = "Partner request rejected";
            notice.message = fmt::format("{} rejected your partner request.", who);
            break;
        case LinkingEvent::Unlinked:
            notice.type_label = "Partner unlinked";
            notice.message = fmt::format("{} removed the partner link.", who);
            break;
        case LinkingEvent::Withdrawn:
            notice.type_label = "Partner request withdrawn";
            notice.message = fmt::format("{} withdrew a partner request.", who);
            break;
    }
    return notice;
}

}  // namespace lc::api::activity
