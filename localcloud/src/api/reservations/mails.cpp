/*
 * Builds the mails a reservation can send and keeps a log of the ones sent. The kinds table drives
 * three things: which recipients a kind reaches (recipients_for), which actions the workspace
 * offers (notification_actions), and which kinds count as notifications. Each recipient's address
 * is dug out of the reservation's own members. compose_mail turns a reservation into escaped HTML
 * with a subject. update_mails and cancellation_mails keep only the recipients whose send choice
 * is switched on in confirmationEmails. record_mails stores each mail in reservation_mails and
 * adds an auth_outbox row, in one transaction; logged_mails reads that log back, newest first.
 */
#include "api/reservations/mails.hpp"

#include <fmt/format.h>

#include <ctime>

#include "api/reservations/record_rules.hpp"
#include "auth/accounts.hpp"
#include "try.hpp"

namespace lc::api::reservations {

namespace {

// A mail kind: its key, the label and description the workspace shows, and the recipient keys in
// the order they are tried. That order decides which key keeps an address two recipients share.
struct Kind {
    std::string_view key;
    std::string_view label;
    std::string_view description;
    std::vector<std::string_view> recipients;
};

// Built once on first call and never changed, so find_kind can hand out pointers into it. Its
// order is also the order of the actions notification_actions returns.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = {
        {"confirmation",
         "Reservation confirmation",
         "The booking details with pickup, route and price.",
         {"passenger", "client", "owner"}},
        {"receipt",
         "Payment receipt",
         "The payments collected for this reservation.",
         {"passenger", "client", "owner"}},
        {"driver-assignment",
         "Driver assignment",
         "Who will drive, sent once a driver is assigned.",
         {"passenger", "owner", "driver"}},
        {"cancellation",
         "Cancellation notice",
         "Tells everyone involved that the trip is cancelled.",
         {"passenger", "client", "owner", "driver"}},
        {"quotation",
         "Quotation",
         "The quoted total for the client to accept.",
         {"client", "passenger"}},
        {"update",
         "Reservation update",
         "What changed in the reservation.",
         {"passenger", "client", "owner"}},
    };
    return table;
}

// Exact match on the key; an unknown kind gives nullptr, which recipients_for turns into no
// recipients and is_notification_kind into false.
const Kind* find_kind(std::string_view key) {
    for (const auto& kind : kinds()) {
        if (kind.key == key) return &kind;
    }
    return nullptr;
}

std::string first_address(const nlohmann::json& value) {
    if (value.is_string()) {
        // A mail list may be one text of addresses separated by commas or semicolons.
        std::string text = value.get<std::string>();
        std::size_t start = 0;
        // The `<=` also visits the empty piece after a trailing separator; substr at start == size
        // gives an empty view rather than throwing, and the npos check ends the loop.
        while (start <= text.size()) {
            auto end = text.find_first_of(",;", start);
            auto piece = trimmed(std::string_view(text).substr(
                start, end == std::string::npos ? std::string::npos : end - start));
            if (auth::looks_like_email(piece)) return piece;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } else if (value.is_array()) {
        for (const auto& item : value) {
            if (auto address = first_address(item); !address.empty()) return address;
        }
    } else if (value.is_object()) {
        return first_address(value.value("email", nlohmann::json()));
    }
    return {};
}

// The owner's mailList wins over the profile's own email. A driver is looked for in three members
// in turn, each read as text, list or object with an email. Keys the function does not handle,
// such as "dispatcher", give an empty address.
std::string address_of(std::string_view key, const nlohmann::json& reservation) {
    if (key == "passenger")
        return first_address(lead_passenger(reservation).value("email", nlohmann::json()));
    if (key == "client") {
        auto client = reservation.value("client", nlohmann::json());
        return client.is_object() ? first_address(client.value("email", nlohmann::json()))
                                  : std::string();
    }
    if (key == "owner") {
        auto profile = reservation.value("companyProfile", nlohmann::json::object());
        // A companyProfile that is present but not an object gives no owner address.
        if (!profile.is_object()) return {};
        if (auto listed = first_address(profile.value("mailList", nlohmann::json()));
            !listed.empty())
            return listed;
        return first_address(profile.value("email", nlohmann::json()));
    }
    if (key == "driver") {
        for (const char* member : {"assignedDriver", "flashAssignment", "driver"}) {
            if (auto address = first_address(reservation.value(member, nlohmann::json()));
                !address.empty())
                return address;
        }
    }
    return {};
}

// Keys outside these five get the generic label.
std::string label_of(std::string_view key) {
    if (key == "passenger") return "Passenger";
    if (key == "client") return "Client";
    if (key == "owner") return "Company";
    if (key == "driver") return "Driver";
    if (key == "dispatcher") return "Dispatcher";
    return "Additional recipient";
}

// Reads confirmationEmails[group][who].send. It is on only when every level is an object and send
// is the boolean true. A missing level, or any other type at any level, counts as off, so a
// reservation without choices gets no update or cancellation mails.
bool choice_on(const nlohmann::json& reservation, std::string_view group, std::string_view who) {
    const auto choices = reservation.value("confirmationEmails", nlohmann::json::object());
    if (!choices.is_object()) return false;
    auto section = choices.find(group);
    if (section == choices.end() || !section->is_object()) return false;
    auto leaf = section->find(who);
    if (leaf == section->end() || !leaf->is_object()) return false;
    auto send = leaf->find("send");
    return send != leaf->end() && send->is_boolean() && send->get<bool>();
}

// No list price gives "to be quoted". The currency starts as USD and is replaced by
// commerce.currency when that is set. A top-level currency then applies only while the result is
// still USD. Example: a price of 150 with commerce {currency: "EUR"} gives "150.00 EUR"; with no
// commerce and currency "CAD" it gives "150.00 CAD".
std::string money(const nlohmann::json& reservation) {
    auto price = list_price(reservation);
    if (!price) return "to be quoted";
    std::string currency = "USD";
    if (auto commerce = reservation.value("commerce", nlohmann::json::object());
        commerce.is_object()) {
        if (auto code = text_member(commerce, "currency"); !code.empty()) currency = code;
    }
    if (auto code = text_member(reservation, "currency"); currency == "USD" && !code.empty())
        currency = code;
    return fmt::format("{:.2f} {}", *price, currency);
}

// day is read as seconds since the epoch, cut to whole seconds, and shown in UTC to the minute. A
// day given as text, such as "1500", shows "not set". Example: 2000.5 gives 2000 seconds,
// "1970-01-01 00:33 UTC".
std::string pickup_time(const nlohmann::json& reservation) {
    auto day = reservation.value("day", nlohmann::json());
    if (!day.is_number()) return "not set";
    std::time_t seconds = static_cast<std::time_t>(day.get<double>());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

// Any kind not named here, "update" included, gets the updated subject.
std::string subject_for(std::string_view kind, const std::string& number) {
    if (kind == "confirmation") return fmt::format("Reservation #{} confirmed", number);
    if (kind == "receipt") return fmt::format("Receipt for reservation #{}", number);
    if (kind == "driver-assignment")
        return fmt::format("Driver assigned to reservation #{}", number);
    if (kind == "cancellation") return fmt::format("Reservation #{} cancelled", number);
    if (kind == "quotation") return fmt::format("Your quote for reservation #{}", number);
    return fmt::format("Reservation #{} updated", number);
}

// The first non-empty of displayName, companyName and name; without one the mail is headed with
// the fixed service name.
std::string profile_name(const nlohmann::json& reservation) {
    auto profile = reservation.value("companyProfile", nlohmann::json::object());
    for (const char* member : {"displayName", "companyName", "name"}) {
        if (auto name = text_member(profile, member); !name.empty()) return name;
    }
    return "Your chauffeur service";
}

}  // namespace

// The shape one composed mail takes in a preview, with the recipient spread into its key, label
// and address.
nlohmann::json Mail::preview() const {
    return {{"recipientKey", recipient.key},
            {"recipientLabel", recipient.label},
            {"to", recipient.to},
            {"subject", subject},
            {"html", html},
            {"mailType", kind}};
}

// Replaces the five characters that matter in HTML text and attributes. It works byte by byte, so
// multibyte UTF-8 passes through unchanged. The reserve is only a lower bound, since escapes grow
// the text.
std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// "update" is left out because it is sent only by update_mails, after a change; every other kind
// in the table counts.
bool is_notification_kind(std::string_view kind) {
    return kind != "update" && find_kind(kind) != nullptr;
}

// One action per kind except update, in table order. Each is available unless its own condition
// fails, and then the reason is given. "Cancelled" and "Canceled" both count as cancelled. Paid
// needs the exact text "Paid" or "Partially paid". A driver counts as assigned for a non-empty
// text, any object, or a flashAssignment member of any value.
nlohmann::json notification_actions(const nlohmann::json& reservation, std::string_view payment,
                                    std::string_view status) {
    const bool cancelled = same_name(status, "Cancelled") || same_name(status, "Canceled");
    const bool paid = payment == "Paid" || payment == "Partially paid";
    const auto driver = reservation.value("assignedDriver", nlohmann::json());
    const bool has_driver = (driver.is_string() && !driver.get<std::string>().empty()) ||
                            driver.is_object() || reservation.contains("flashAssignment");
    const bool quote = reservation.value("requestQuote", false) == true;
    nlohmann::json actions = nlohmann::json::array();
    for (const auto& kind : kinds()) {
        if (kind.key == "update") continue;
        std::string reason;
        if (kind.key == "confirmation" && cancelled) reason = "The reservation is cancelled.";
        if (kind.key == "receipt" && !paid)
            reason = "No payment has been collected for this reservation yet.";
        if (kind.key == "driver-assignment" && !has_driver) reason = "No driver is assigned yet.";
        if (kind.key == "cancellation" && !cancelled) reason = "The reservation is not cancelled.";
        if (kind.key == "quotation" && !quote) reason = "This reservation is not a quote request.";
        nlohmann::json action = {{"key", kind.key},
                                 {"label", kind.label},
                                 {"description", kind.description},
                                 {"available", reason.empty()}};
        if (!reason.empty()) action["unavailableReason"] = reason;
        actions.push_back(std::move(action));
    }
    return actions;
}

std::vector<Recipient> recipients_for(std::string_view kind, const nlohmann::json& reservation) {
    std::vector<Recipient> recipients;
    const auto* found = find_kind(kind);
    if (found == nullptr) return recipients;
    for (std::string_view key : found->recipients) {
        auto address = address_of(key, reservation);
        if (address.empty()) continue;
        bool repeated = false;
        for (const auto& earlier : recipients)
            repeated = repeated || lower_ascii(earlier.to) == lower_ascii(address);
        if (!repeated) recipients.push_back({std::string(key), label_of(key), address});
    }
    return recipients;
}

// Every value taken from the reservation is escaped before it goes into the HTML. Row labels are
// fixed literals and go in as they are. The subject is escaped in the body but returned unescaped
// in the Mail.
Mail compose_mail(std::string_view kind, const nlohmann::json& reservation,
                  const Recipient& recipient, std::string_view note,
                  const std::vector<std::string>& changes) {
    // The number shown is the readable id, or the stored id when there is no readable one.
    const std::string number = readable_text(reservation).empty() ? text_member(reservation, "id")
                                                                  : readable_text(reservation);
    std::string html = fmt::format(
        "<!doctype html><html><body style=\"font-family:Inter,Arial,sans-serif;color:#28313a\">"
        "<h2>{}</h2><p>{}</p>",
        escape_html(profile_name(reservation)), escape_html(subject_for(kind, number)));
    if (!note.empty()) {
        html += fmt::format(
            "<p style=\"background:#fff4c2;padding:8px;border-left:4px solid #d8aa1d\">{}</p>",
            escape_html(note));
    }
    if (!changes.empty()) {
        html += "<ul>";
        for (const auto& change : changes) html += fmt::format("<li>{}</li>", escape_html(change));
        html += "</ul>";
    }
    html += "<table>";
    auto row = [&](std::string_view label, const std::string& value) {
        html += fmt::format("<tr><th align=\"left\">{}</th><td>{}</td></tr>", label,
                            escape_html(value));
    };
    row("Passenger", passenger_name(reservation));
    row("Pickup time", pickup_time(reservation));
    row("Pickup", place_text(reservation.value("pu", nlohmann::json())));
    // Stops are numbered from 1; a waypoints member that is not an array adds no rows.
    if (auto stops = reservation.value("waypoints", nlohmann::json::array()); stops.is_array()) {
        for (std::size_t i = 0; i < stops.size(); ++i)
            row(fmt::format("Stop {}", i + 1), place_text(stops[i]));
    }
    row("Drop-off", place_text(reservation.value("do", nlohmann::json())));
    row(kind == "quotation" ? "Quoted total" : "Total", money(reservation));
    html += "</table></body></html>";
    return Mail{std::string(kind), recipient, subject_for(kind, number), std::move(html)};
}

// Pickup and drop-off are compared by their displayed text, so two shapes that read the same are
// no change. day and the members below are compared as raw JSON, so 1000 and "1000" differ. The
// price is compared through list_price.
std::vector<std::string> describe_changes(const nlohmann::json& before,
                                          const nlohmann::json& after) {
    std::vector<std::string> lines;
    // A missing member reads as null, so a member that is absent on one side and null on the other
    // counts as unchanged.
    auto value = [](const nlohmann::json& record, const char* member) {
        auto it = record.find(member);
        return it == record.end() ? nlohmann::json() : *it;
    };
    for (const auto& [member, label] :
         std::vector<std::pair<const char*, const char*>>{{"pu", "Pickup"}, {"do", "Drop-off"}}) {
        auto old_text = place_text(value(before, member));
        auto new_text = place_text(value(after, member));
        if (old_text != new_text)
            lines.push_back(fmt::format("{}: {} → {}", label, old_text, new_text));
    }
    if (value(before, "day") != value(after, "day")) {
        lines.push_back(
            fmt::format("Pickup time: {} → {}", pickup_time(before), pickup_time(after)));
    }
    for (const auto& [member, label] :
         std::vector<std::pair<const char*, const char*>>{{"waypoints", "Stops changed"},
                                                          {"vehicleTypeId", "Vehicle changed"},
                                                          {"passengers", "Passengers changed"},
                                                          {"flightNumber", "Flight changed"},
                                                          {"minutesQty", "Duration changed"},
                                                          {"notesForAll", "Notes changed"}}) {
        if (value(before, member) != value(after, member)) lines.emplace_back(label);
    }
    if (list_price(before) != list_price(after)) {
        lines.push_back(fmt::format("Total: {} → {}", money(before), money(after)));
    }
    return lines;
}

// Nothing is sent when nothing listed changed. Every mail carries the same change lines.
std::vector<Mail> update_mails(const nlohmann::json& before, const nlohmann::json& after) {
    std::vector<Mail> mails;
    const auto changes = describe_changes(before, after);
    if (changes.empty()) return mails;
    for (const auto& recipient : recipients_for("update", after)) {
        // Update mails follow the confirmation choices: the owner's own, and the passenger's for
        // everyone else, the client included.
        const std::string_view choice = recipient.key == "owner" ? "owner" : "passenger";
        if (choice_on(after, "confirmation", choice))
            mails.push_back(compose_mail("update", after, recipient, {}, changes));
    }
    return mails;
}

std::vector<Mail> cancellation_mails(const nlohmann::json& reservation) {
    std::vector<Mail> mails;
    for (const auto& recipient : recipients_for("cancellation", reservation)) {
        // In the cancellation choices the client shares the passenger's switch; passenger, owner
        // and driver use their own keys.
        const std::string_view choice =
            recipient.key == "client" ? "passenger" : std::string_view(recipient.key);
        if (choice_on(reservation, "cancellation", choice)) {
            mails.push_back(compose_mail("cancellation", reservation, recipient));
        }
    }
    return mails;
}

tl::expected<void, std::string> record_mails(store::Database& database, std::string_view project_id,
                                             std::string_view uid, std::string_view reservation_id,
                                             const std::vector<Mail>& mails,
                                             std::int64_t at_seconds) {
    // An empty list returns before opening the outbox or creating the table.
    if (mails.empty()) return {};
    // The outbox belongs to the accounts module; opening it makes sure its table exists.
    TRY(auth::Accounts::open(database, nullptr, std::string(project_id)));
    // The log table and its index are created outside the transaction, so they stay even if the
    // inserts below fail.
    TRY(database.exec(
        "CREATE TABLE IF NOT EXISTS reservation_mails ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT, tenant TEXT NOT NULL, reservation_id TEXT NOT NULL,"
        " created_at INTEGER NOT NULL, kind TEXT NOT NULL, recipient_key TEXT NOT NULL,"
        " recipient_label TEXT NOT NULL, to_address TEXT NOT NULL, subject TEXT NOT NULL, html "
        "TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS reservation_mails_by_reservation ON reservation_mails (tenant, "
        "reservation_id)"));
    auto transaction = TRY(store::Transaction::begin(database));
    for (const auto& mail : mails) {
        TRY(database.execute(
            "INSERT INTO reservation_mails (tenant, reservation_id, created_at, kind, "
            "recipient_key, recipient_label,"
            " to_address, subject, html) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            uid, reservation_id, at_seconds, mail.kind, mail.recipient.key, mail.recipient.label,
            mail.recipient.to, mail.subject, mail.html));
        // The outbox kind is the mail kind in upper case with dashes turned into underscores, e.g.
        // "driver-assignment" gives "RESERVATION_DRIVER_ASSIGNMENT"; its time is the given seconds
        // times 1000.
        std::string outbox_kind = "RESERVATION_" + mail.kind;
        for (auto& c : outbox_kind)
            c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        TRY(database.execute(
            "INSERT INTO auth_outbox (created_at_ms, kind, email) VALUES (?, ?, ?)",
            at_seconds * 1000, outbox_kind, mail.recipient.to));
    }
    return transaction.commit();
}

// Returns the tenant's mails for one reservation, newest first by row id. Each id is returned as
// text, and delivery is reported as SUCCESS at the time the mail was recorded.
tl::expected<nlohmann::json, std::string> logged_mails(store::Database& database,
                                                       std::string_view uid,
                                                       std::string_view reservation_id) {
    nlohmann::json mails = nlohmann::json::array();
    auto statement = database.prepare(
        "SELECT id, created_at, kind, recipient_key, recipient_label, to_address, subject, html "
        "FROM reservation_mails"
        " WHERE tenant = ? AND reservation_id = ? ORDER BY id DESC");
    if (!statement) {
        // Nothing was ever sent on this data directory.
        if (statement.error().find("no such table") != std::string::npos) return mails;
        return tl::unexpected(statement.error());
    }
    statement->bind_all(uid, reservation_id);
    while (true) {
        // A falsy row means the statement has no more rows; a failed step is returned as the
        // error.
        auto row = TRY(statement->step());
        if (!row) break;
        const auto at = statement->column_int64(1);
        mails.push_back({{"id", std::to_string(statement->column_int64(0))},
                         {"createdAt", at},
                         {"mailType", statement->column_text(2)},
                         {"recipientKey", statement->column_text(3)},
                         {"recipientLabel", statement->column_text(4)},
                         {"to", statement->column_text(5)},
                         {"subject", statement->column_text(6)},
                         {"html", statement->column_text(7)},
                         {"delivery", {{"state", "SUCCESS"}, {"endTime", at}}}});
    }
    return mails;
}

}  // namespace lc::api::reservations
