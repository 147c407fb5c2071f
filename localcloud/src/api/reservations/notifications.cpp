/*
 * Serves four reservation e-mail endpoints: the mail log, the notification actions with their
 * availability, and preview and send of one notification kind. Preview and send both go through
 * notification_request, which checks the body, turns an unavailable kind into a conflict and
 * collects every recipient the kind allows. Preview composes a mail for each of them, while send
 * composes only for the keys the caller selected. An optional extra address gets a copy written
 * for one of those recipients, and sent mails are logged through record_mails with the current
 * time.
 */
#include "api/reservations/endpoints.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "api/reservations/endpoint_support.hpp"
#include "api/reservations/mails.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "auth/accounts.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::reservations {

namespace {

using Engine = firestore::Engine;

// The limit is checked on the trimmed note and counted in bytes by std::string::size, so a
// multi-byte character counts for more than one.
constexpr std::size_t max_note_length = 1000;

// The stored reservation is looked up first, so an unknown id fails before the log is read; the
// log itself is keyed by the caller's uid and the reservation id.
Reply list_mails(Context& context) {
    firestore::Engine& engine = context.services.engine();
    auto stored = TRY(stored_reservation(engine, context));
    auto mails = logged_mails(context.services.database, context.principal.uid,
                              stored.at("id").get<std::string>());
    if (!mails)
        return tl::unexpected(
            server_failure("Unable to read the reservation's e-mails", mails.error()));
    return ok({{"mails", *mails}});
}

// A missing payment label or status name becomes "", the form notification_actions takes for none.
nlohmann::json actions_of(const Engine& engine, const nlohmann::json& reservation) {
    return notification_actions(
        reservation, payment_label(reservation).value_or(""),
        status_name(engine, text_member(reservation, "reservationStatus")).value_or(""));
}

Reply list_notification_actions(Context& context) {
    firestore::Engine& engine = context.services.engine();
    auto stored = TRY(stored_reservation(engine, context));
    return ok({{"actions", actions_of(engine, stored)}});
}

struct NotificationRequest {
    nlohmann::json reservation;
    std::string kind;
    std::vector<Recipient> recipients;  // every possible one
    // Set only when the body names a non-blank address that passes looks_like_email.
    std::optional<Recipient> additional;
    std::string note;
};

// The type, note and extra address are checked before the reservation is read, so a malformed body
// fails with bad_request without touching the store. Availability then uses the same actions that
// list_notification_actions reports.
tl::expected<NotificationRequest, ApiError> notification_request(Context& context) {
    auto kind = TRY(required_string(context.body, "type"));
    if (!is_notification_kind(kind))
        return tl::unexpected(
            bad_request(fmt::format("Unknown e-mail notification \"{}\"", kind)));
    auto note = TRY(optional_string(context.body, "note"));
    auto additional = TRY(optional_string(context.body, "additionalEmail"));
    NotificationRequest request;
    request.kind = kind;
    request.note = trimmed(note.value_or(""));
    if (request.note.size() > max_note_length) {
        return tl::unexpected(
            bad_request(fmt::format("The note is longer than {} characters", max_note_length)));
    }
    // A blank or whitespace-only additionalEmail counts as absent rather than as an error.
    if (auto address = trimmed(additional.value_or("")); !address.empty()) {
        if (!auth::looks_like_email(address))
            return tl::unexpected(
                bad_request(fmt::format("\"{}\" is not an e-mail address", address)));
        request.additional = Recipient{"additional", "Additional recipient", address};
    }
    firestore::Engine& engine = context.services.engine();
    auto stored = TRY(stored_reservation(engine, context));
    for (const auto& action : actions_of(engine, stored)) {
        // Only a matching action whose available is exactly false blocks; a kind missing from the
        // action list passes.
        if (action["key"] == request.kind && action["available"] == false) {
            return tl::unexpected(
                conflict(action.value("unavailableReason", "This e-mail is not available")));
        }
    }
    request.reservation = std::move(stored);
    // This list can be empty; send then succeeds only if the extra address yields a mail, and
    // otherwise fails with "Choose at least one recipient".
    request.recipients = recipients_for(request.kind, request.reservation);
    return request;
}

// The additional address gets the mail written for the chosen template recipient (the first
// recipient when none is named).
std::optional<Mail> additional_mail(const NotificationRequest& request,
                                    const std::string& template_key) {
    if (!request.additional) return std::nullopt;
    // Fallback when no recipient matches the template key (say "driver" when the reservation has
    // no driver address): the mail is written as if to the additional recipient itself.
    Mail mail = compose_mail(request.kind, request.reservation, *request.additional, request.note);
    for (const auto& recipient : request.recipients) {
        // An empty key takes the first listed recipient; with recipients [passenger, client] and
        // key "", the extra address gets the passenger's text.
        if (recipient.key == template_key || template_key.empty()) {
            mail = compose_mail(request.kind, request.reservation, recipient, request.note);
            // The text stays the template recipient's, and only the recipient (key "additional"
            // and the address) is swapped, so the log shows the extra address.
            mail.recipient = *request.additional;
            break;
        }
    }
    return mail;
}

Reply preview_notification(Context& context) {
    auto request = TRY(notification_request(context));
    nlohmann::json mails = nlohmann::json::array();
    for (const auto& recipient : request.recipients) {
        mails.push_back(
            compose_mail(request.kind, request.reservation, recipient, request.note).preview());
    }
    if (auto extra = additional_mail(request,
                                     text_member(context.body, "additionalTemplateRecipientKey"))) {
        mails.push_back(extra->preview());
    }
    return ok({{"mails", mails}});
}

Reply send_notification(Context& context) {
    auto request = TRY(notification_request(context));
    // A missing key defaults to an empty list, which leaves only the extra mail to send.
    const auto selected = context.body.value("selectedRecipientKeys", nlohmann::json::array());
    if (!selected.is_array())
        return tl::unexpected(bad_request("\"selectedRecipientKeys\" must be a list of texts"));
    std::vector<Mail> mails;
    // Keys are handled in the caller's order, and a repeated key queues a second identical mail.
    for (const auto& key : selected) {
        if (!key.is_string())
            return tl::unexpected(bad_request("\"selectedRecipientKeys\" must be a list of texts"));
        auto found = std::find_if(
            request.recipients.begin(), request.recipients.end(),
            [&](const Recipient& recipient) { return recipient.key == key.get<std::string>(); });
        if (found == request.recipients.end()) {
            return tl::unexpected(bad_request(
                fmt::format("This e-mail has no recipient \"{}\"", key.get<std::string>())));
        }
        mails.push_back(compose_mail(request.kind, request.reservation, *found, request.note));
    }
    if (auto extra = additional_mail(request,
                                     text_member(context.body, "additionalTemplateRecipientKey"))) {
        mails.push_back(std::move(*extra));
    }
    if (mails.empty()) return tl::unexpected(bad_request("Choose at least one recipient"));
    const std::string id = request.reservation["id"];
    auto recorded = record_mails(context.services.database, context.services.project_id,
                                 context.principal.uid, id, mails, now_seconds());
    if (!recorded)
        return tl::unexpected(server_failure("Unable to queue the e-mail", recorded.error()));
    // The count includes the extra address's mail.
    return ok({{"queuedCount", mails.size()}});
}

}  // namespace

std::vector<Endpoint> notification_endpoints() {
    return {
        {"GET", "reservations/{id}/mails", list_mails},
        {"GET", "reservations/{id}/email-notifications", list_notification_actions},
        {"POST", "reservations/{id}/email-notifications/preview", preview_notification},
        {"POST", "reservations/{id}/email-notifications/send", send_notification},
    };
}

}  // namespace lc::api::reservations
