#pragma once
// Reservation e-mails: who can receive each kind, what each says, and the mail log that the
// Emails tab reads. Nothing leaves the machine: every mail is logged here and listed in the
// local outbox (`tovra-localcloud outbox`).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "store/sqlite.hpp"

namespace lc::api::reservations {

struct Recipient {
    std::string key;    // "passenger", "client", "owner", "driver", "additional"
    std::string label;  // "Passenger", ...
    std::string to;
};

struct Mail {
    std::string kind;  // "confirmation", "receipt", "driver-assignment", "cancellation",
                       // "quotation", "update"
    Recipient recipient;
    std::string subject;
    std::string html;
    nlohmann::json preview() const;  // {recipientKey, recipientLabel, to, subject, html, mailType}
};

std::string escape_html(std::string_view text);

// The notification actions a reservation offers, with availability: {key, label, description,
// available, unavailableReason}. `payment_label` and `status` are the reservation's payment
// label ("" when none) and reservation status name.
nlohmann::json notification_actions(const nlohmann::json& reservation,
                                    std::string_view payment_label, std::string_view status);
bool is_notification_kind(std::string_view kind);

// Everyone with a known address who may receive that kind of mail, in a stable order.
std::vector<Recipient> recipients_for(std::string_view kind, const nlohmann::json& reservation);

// One mail of `kind` to `recipient`; `note` (may be empty) is shown highlighted, `changes`
// (for updates) lists what changed.
Mail compose_mail(std::string_view kind, const nlohmann::json& reservation,
                  const Recipient& recipient, std::string_view note = {},
                  const std::vector<std::string>& changes = {});

// What an update changes that people are told about, as readable lines.
std::vector<std::string> describe_changes(const nlohmann::json& before,
                                          const nlohmann::json& after);
// Update mails for the recipients the record's confirmationEmails choices enable.
std::vector<Mail> update_mails(const nlohmann::json& before, const nlohmann::json& after);
// Mails the record's `cancellation` choices ask for.
std::vector<Mail> cancellation_mails(const nlohmann::json& reservation);

// Logs the mails (and lists them in the local outbox) in one transaction.
tl::expected<void, std::string> record_mails(store::Database& database, std::string_view project_id,
                                             std::string_view uid, std::string_view reservation_id,
                                             const std::vector<Mail>& mails,
                                             std::int64_t at_seconds);
// The logged mails of one reservation, newest first.
tl::expected<nlohmann::json, std::string> logged_mails(store::Database& database,
                                                       std::string_view uid,
                                                       std::string_view reservation_id);

}  // namespace lc::api::reservations
