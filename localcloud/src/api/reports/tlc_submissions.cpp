/*
 * Serves a company's TLC trip-record reports: validating and downloading the CSV for a period, and
 * keeping prepared submissions and their external handoff in a SQLite table. Trips for a
 * Unix-seconds range are loaded and sorted by load_trip_file, checked by require_complete, turned
 * into CSV by csv_of and named by file_name_of. prepare_submission stores either a trip-records
 * submission with its CSV, hash and count, or a no-vehicles affirmation without them, as status
 * "prepared"; record_handoff later moves a prepared row to "handoff_recorded" once. Every query on
 * the table filters by the caller's uid, and each handler that touches it calls ensure_table
 * first.
 */
#include "api/reports/tlc_submissions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <optional>

#include "api/reports/tlc_trip_file.hpp"
#include "api/reports/tlc_trips.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "auth/random_text.hpp"
#include "services.hpp"
#include "store/sqlite.hpp"
#include "text.hpp"
#include "time/zone_clock.hpp"
#include "try.hpp"

namespace lc::api::reports {

namespace {

using nlohmann::json;

// The number 6 also appears in the error text of base_license_of, which does not read this
// constant.
constexpr std::size_t base_license_limit = 6;
constexpr std::size_t submitter_name_limit = 200;
constexpr std::size_t confirmation_reference_limit = 500;
// A list request without a limit gets 25 rows; a larger limit is cut to 100 rather than refused.
constexpr int default_list_limit = 25;
constexpr int max_list_limit = 100;

// A 422 answer whose extra JSON carries the details, such as invalidTrips or missing.
ApiError unprocessable(std::string message, json extra) {
    return ApiError{422, std::move(message), std::move(extra)};
}

ApiError storage_failure(std::string_view what, const std::string& why) {
    return server_failure(what, why);
}

// ---- The company's trips ----

struct TripFile {
    // Trip JSON as tlc_trips returns it; csv_of reads each one's reportTlcRow.
    std::vector<json> trips;
    std::string from_date, to_date;  // YYYY-MM-DD in the company's report zone
};

tl::expected<TripFile, ApiError> load_trip_file(Context& context, const SecondsRange& range) {
    const firestore::Engine& store = context.services.engine();
    TripFile file;
    file.trips = tlc_trips(store, context.principal.uid, range.from, range.to, status_names(store));
    // Pickup day order, so the same period always gives the same bytes.
    std::stable_sort(file.trips.begin(), file.trips.end(), [](const json& left, const json& right) {
        // Trips without a "day" sort as 0, ahead of all others, and stable_sort keeps the
        // tlc_trips order among equal days.
        return left.value("day", 0.0) < right.value("day", 0.0);
    });
    const std::string zone = report_zone(store, context.principal.uid);
    // Both ends are converted in the company's report zone; when a conversion fails its date stays
    // empty, which leaves an empty part in the file name and in the stored period.
    const auto from = zone_clock::unix_to_local(range.from, zone);
    const auto to = zone_clock::unix_to_local(range.to, zone);
    file.from_date = from ? from->date : "";
    file.to_date = to ? to->date : "";
    return file;
}

tl::expected<void, ApiError> require_complete(const TripFile& file) {
    json incomplete = incomplete_trips(file.trips);
    // An empty list means every trip has the required values; otherwise the answer is 422 with the
    // count in the message, so two bad trips give "2 trip(s) in this period lack values the TLC
    // requires."
    if (incomplete.empty()) return {};
    const std::size_t count = incomplete.size();
    return tl::unexpected(
        unprocessable(fmt::format("{} trip(s) in this period lack values the TLC requires.", count),
                      {{"invalidTrips", std::move(incomplete)}}));
}

std::string csv_of(const TripFile& file) {
    std::vector<json> rows;
    rows.reserve(file.trips.size());
    // A trip without reportTlcRow contributes an empty object, so the CSV keeps one row per trip.
    for (const json& trip : file.trips) rows.push_back(trip.value("reportTlcRow", json::object()));
    return tlc_csv(rows);
}

std::string compact_date(const std::string& date) {
    // Keeps only the digits, so a YYYY-MM-DD date becomes YYYYMMDD and an empty date stays empty.
    std::string digits;
    std::copy_if(date.begin(), date.end(), std::back_inserter(digits),
                 [](unsigned char c) { return std::isdigit(c); });
    return digits;
}

std::string file_name_of(const TripFile& file, std::string_view base_license) {
    const std::string dates =
        fmt::format("{}-{}", compact_date(file.from_date), compact_date(file.to_date));
    // With license "B12345" the name is "tlc-trip-records-B12345-FROM-TO.csv" with both dates
    // compacted; an empty license drops that part, and two empty dates give
    // "tlc-trip-records--.csv".
    return base_license.empty() ? fmt::format("tlc-trip-records-{}.csv", dates)
                                : fmt::format("tlc-trip-records-{}-{}.csv", base_license, dates);
}

// The attachment disposition offers the bytes as a download under file_name, and no-store keeps
// caches from keeping a copy.
http::Response csv_response(std::string bytes, const std::string& file_name) {
    return http::Response::text(200, std::move(bytes), "text/csv; charset=utf-8")
        .with_header("Content-Disposition", attachment_disposition(file_name))
        .with_header("Cache-Control", "no-store");
}

Reply validate_trip_records(Context& context) {
    auto range = TRY(seconds_range(context));
    auto file = TRY(load_trip_file(context, range));
    // A period with no trips passes and reports a recordCount of 0.
    TRY(require_complete(file));
    return ok({{"valid", true}, {"recordCount", file.trips.size()}});
}

Reply download_trip_records(Context& context) {
    auto range = TRY(seconds_range(context));
    auto file = TRY(load_trip_file(context, range));
    // The file is only ever built from complete trips, whichever call asks for it.
    TRY(require_complete(file));
    // Named without a base license, since this request carries none.
    return csv_response(csv_of(file), file_name_of(file, ""));
}

// ---- Stored submissions ----

tl::expected<void, ApiError> ensure_table(store::Database& database) {
    // Both statements use IF NOT EXISTS, so running this before each query changes nothing once
    // they exist. The nullable columns hold the CSV artifact, empty for a no-vehicles affirmation,
    // and the handoff, empty until recorded; the index matches the list query's owner filter and
    // prepared_at order.
    auto made = database.exec(
        "CREATE TABLE IF NOT EXISTS tlc_trip_record_submissions ("
        " id TEXT PRIMARY KEY,"
        " owner_uid TEXT NOT NULL,"
        " prepared_at INTEGER NOT NULL,"
        " base_license_number TEXT NOT NULL,"
        " affirmation_type TEXT NOT NULL,"
        " no_vehicles_confirmed INTEGER NOT NULL,"
        " status TEXT NOT NULL,"
        " from_date TEXT NOT NULL,"
        " to_date TEXT NOT NULL,"
        " file_name TEXT,"
        " record_count INTEGER,"
        " csv_sha256 TEXT,"
        " csv BLOB,"
        " handoff TEXT);"
        "CREATE INDEX IF NOT EXISTS tlc_trip_record_submissions_owner"
        " ON tlc_trip_record_submissions (owner_uid, prepared_at);");
    if (!made)
        return tl::unexpected(storage_failure("Unable to open the TLC submissions", made.error()));
    return {};
}

// submission_of reads these columns by position, 0 for id through 11 for prepared_at, so their
// order must not change.
constexpr std::string_view submission_columns =
    "id, base_license_number, affirmation_type, no_vehicles_confirmed, status, from_date, "
    "to_date, file_name, record_count, csv_sha256, handoff, prepared_at";

json submission_of(const store::Statement& row) {
    json submission = {
        {"id", row.column_text(0)},
        {"baseLicenseNumber", row.column_text(1)},
        {"affirmationType", row.column_text(2)},
        {"noVehiclesDispatchedAcrossAllSystemsConfirmed", row.column_int64(3) != 0},
        {"submissionStatus", row.column_text(4)},
        {"period", {{"fromDate", row.column_text(5)}, {"toDate", row.column_text(6)}}},
        {"preparedAt", row.column_int64(11)},
    };
    // file_name is null only for no-vehicles affirmations, so only trip-record submissions get an
    // artifact object.
    if (!row.is_null(7)) {
        submission["artifact"] = {{"filename", row.column_text(7)},
                                  {"recordCount", row.column_int64(8)},
                                  {"csvSha256", row.column_text(9)}};
    }
    // Parsing without exceptions turns stored text that is not JSON into a discarded value instead
    // of failing the request.
    if (!row.is_null(10)) submission["handoff"] = json::parse(row.column_text(10), nullptr, false);
    return submission;
}

tl::expected<std::optional<json>, ApiError> load_submission(store::Database& database,
                                                            const std::string& uid,
                                                            const std::string& id) {
    // Matching owner_uid as well as id makes another company's submission look the same as a
    // missing one.
    auto statement = database.prepare(
        fmt::format("SELECT {} FROM tlc_trip_record_submissions WHERE id = ? AND owner_uid = ?",
                    submission_columns));
    if (!statement)
        return tl::unexpected(
            storage_failure("Unable to read the TLC submission", statement.error()));
    statement->bind_all(id, uid);
    auto found = statement->step();
    if (!found)
        return tl::unexpected(storage_failure("Unable to read the TLC submission", found.error()));
    // No row gives an empty optional, which record_handoff answers with 404.
    if (!*found) return std::optional<json>();
    return std::optional<json>(submission_of(*statement));
}

Reply list_submissions(Context& context) {
    int limit = default_list_limit;
    if (auto text = context.query("limit")) {
        int value = 0;
        // The whole text must parse as an int of at least 1: "0", "-2", "10x" and an empty value
        // are refused, while "500" becomes 100.
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size() || value < 1)
            return tl::unexpected(bad_request("\"limit\" must be a positive whole number"));
        limit = std::min(value, max_list_limit);
    }
    store::Database& database = context.services.database;
    TRY(ensure_table(database));
    // Newest first; rowid breaks ties between submissions prepared in the same second, latest
    // insert first.
    auto statement = database.prepare(
        fmt::format("SELECT {} FROM tlc_trip_record_submissions WHERE owner_uid = ?"
                    " ORDER BY prepared_at DESC, rowid DESC LIMIT ?",
                    submission_columns));
    if (!statement)
        return tl::unexpected(
            storage_failure("Unable to load the TLC submissions", statement.error()));
    statement->bind_all(context.principal.uid, limit);
    json submissions = json::array();
    while (true) {
        auto more = statement->step();
        if (!more)
            return tl::unexpected(
                storage_failure("Unable to load the TLC submissions", more.error()));
        if (!*more) break;
        submissions.push_back(submission_of(*statement));
    }
    return ok({{"submissions", std::move(submissions)}});
}

// A base license as the TLC writes it: trimmed, upper case, letters and digits, at most six.
tl::expected<std::string, ApiError> base_license_of(const json& body) {
    // A missing or null member becomes an empty license, which is not an error here;
    // prepare_submission reports it as missing with 422.
    const json& value = body.contains("baseLicenseNumber") ? body["baseLicenseNumber"] : json();
    if (!value.is_null() && !value.is_string())
        return tl::unexpected(bad_request("\"baseLicenseNumber\" must be text"));
    // " b12345 " becomes "B12345"; "B-1234" or a seven-character value is refused with 400.
    const std::string license =
        upper_ascii(trimmed(value.is_string() ? value.get<std::string>() : ""));
    if (license.size() > base_license_limit ||
        !std::all_of(license.begin(), license.end(),
                     [](unsigned char c) { return std::isalnum(c); }))
        return tl::unexpected(
            bad_request("\"baseLicenseNumber\" must be at most 6 letters and digits, like B12345"));
    return license;
}

Reply prepare_submission(Context& context) {
    const json& body = context.body;
    const std::string type = text_member(body, "affirmationType");
    if (type != "trip_records" && type != "no_vehicles_dispatched")
        return tl::unexpected(bad_request(
            "\"affirmationType\" must be \"trip_records\" or \"no_vehicles_dispatched\""));
    SecondsRange range;
    // from and to must be JSON integers of 0 or more, so 1.5, "100" and -1 are each refused.
    for (auto [key, target] : {std::pair{"from", &range.from}, std::pair{"to", &range.to}}) {
        const json& value = body.contains(key) ? body[key] : json();
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
            return tl::unexpected(bad_request(fmt::format("\"{}\" must be Unix seconds", key)));
        *target = value.get<std::int64_t>();
    }
    if (range.to < range.from)
        return tl::unexpected(bad_request("\"to\" must not be before \"from\""));
    auto license = TRY(base_license_of(body));
    auto confirmed = TRY(optional_bool(body, "noVehiclesDispatchedAcrossAllSystemsConfirmed"));
    const bool no_vehicles = type == "no_vehicles_dispatched";

    // Both missing items are gathered so that one answer names them together.
    json missing = json::array();
    if (license.empty()) missing.push_back("base license");
    // A trip_records submission does not look at the confirmation flag.
    if (no_vehicles && !confirmed.value_or(false)) missing.push_back("no-vehicles confirmation");
    if (!missing.empty())
        return tl::unexpected(unprocessable("The TLC submission cannot be prepared yet.",
                                            {{"missing", std::move(missing)}}));

    // The trips are loaded for both types because the stored period dates come from this file.
    auto file = TRY(load_trip_file(context, range));
    std::optional<std::string> file_name, csv, digest;
    std::optional<std::int64_t> record_count;
    if (!no_vehicles) {
        TRY(require_complete(file));
        // An empty period is refused for trip records and pointed to the no-vehicles affirmation
        // instead.
        if (file.trips.empty())
            return tl::unexpected(
                unprocessable("No trips in this period: prepare a no-vehicles affirmation instead.",
                              json::object()));
        csv = csv_of(file);
        // The digest is the SHA-256 hex of exactly the CSV bytes stored in the csv column.
        digest = sha256_hex(*csv);
        file_name = file_name_of(file, license);
        record_count = static_cast<std::int64_t>(file.trips.size());
    }

    store::Database& database = context.services.database;
    TRY(ensure_table(database));
    const std::string id = new_document_id();
    auto statement = database.prepare(
        "INSERT INTO tlc_trip_record_submissions (id, owner_uid, prepared_at, base_license_number,"
        " affirmation_type, no_vehicles_confirmed, status, from_date, to_date, file_name,"
        " record_count, csv_sha256, csv, handoff) VALUES (?, ?, ?, ?, ?, ?, 'prepared', ?, ?, ?,"
        " ?, ?, ?, NULL)");
    if (!statement)
        return tl::unexpected(
            storage_failure("Unable to prepare the TLC submission", statement.error()));
    // bind_all fills the eleven placeholders before csv in order, the literal 'prepared' taking
    // none; no_vehicles_confirmed is 1 only for a confirmed no-vehicles affirmation, so a
    // trip_records row stores 0 even when the flag was sent true.
    statement->bind_all(id, context.principal.uid, reservations::now_seconds(), license, type,
                        no_vehicles && confirmed.value_or(false) ? 1 : 0, file.from_date,
                        file.to_date, file_name, record_count, digest);
    // The csv column is the twelfth placeholder, bound on its own as a blob, or as an explicit
    // null for a no-vehicles affirmation.
    if (csv)
        statement->bind(12, store::Blob{*csv});
    else
        statement->bind(12, store::Null{});
    if (auto stored = statement->run(); !stored)
        return tl::unexpected(
            storage_failure("Unable to prepare the TLC submission", stored.error()));

    // Reading the row back returns the submission as stored, through the same mapping the list
    // uses.
    auto submission = TRY(load_submission(database, context.principal.uid, id));
    return ok({{"submission", *submission}});
}

Reply download_submission_csv(Context& context) {
    store::Database& database = context.services.database;
    TRY(ensure_table(database));
    auto statement = database.prepare(
        "SELECT file_name, csv FROM tlc_trip_record_submissions WHERE id = ? AND owner_uid = ?");
    if (!statement)
        return tl::unexpected(
            storage_failure("Unable to read the TLC submission", statement.error()));
    // With owner_uid in the filter, another company's id gets the same 404 as an unknown one.
    statement->bind_all(context.param("id"), context.principal.uid);
    auto found = statement->step();
    if (!found)
        return tl::unexpected(storage_failure("Unable to read the TLC submission", found.error()));
    if (!*found) return tl::unexpected(not_found("No such TLC submission."));
    // A no-vehicles affirmation row exists but has a null csv, so it gets its own 404 message.
    if (statement->is_null(1))
        return tl::unexpected(not_found("A no-vehicles affirmation has no CSV file."));
    return csv_response(statement->column_blob(1), statement->column_text(0));
}

tl::expected<std::string, ApiError> bounded_text(const json& body, std::string_view member,
                                                 std::size_t limit) {
    // Errors from required_string are returned as they are; the trimmed text must be non-empty and
    // at most limit bytes, so a value of only spaces counts as missing.
    auto value = TRY(required_string(body, member));
    std::string text = trimmed(value);
    if (text.empty()) return tl::unexpected(bad_request(fmt::format("\"{}\" is missing", member)));
    if (text.size() > limit)
        return tl::unexpected(
            bad_request(fmt::format("\"{}\" must be at most {} characters", member, limit)));
    return text;
}

Reply record_handoff(Context& context) {
    const json& body = context.body;
    const std::string id = context.param("id");
    store::Database& database = context.services.database;
    TRY(ensure_table(database));
    auto submission = TRY(load_submission(database, context.principal.uid, id));
    if (!submission) return tl::unexpected(not_found("No such TLC submission."));
    // This early check answers 409 before the body is validated; the guarded UPDATE below is what
    // allows only one handoff.
    if ((*submission)["submissionStatus"] != "prepared")
        return tl::unexpected(
            conflict("The external handoff of this submission is already recorded."));

    const std::string method = text_member(body, "submissionMethod");
    if (method != "tlc_up" && method != "sftp")
        return tl::unexpected(bad_request("\"submissionMethod\" must be \"tlc_up\" or \"sftp\""));
    // A no-vehicles affirmation can only be handed off with "tlc_up".
    if (method == "sftp" && (*submission)["affirmationType"] == "no_vehicles_dispatched")
        return tl::unexpected(
            bad_request("A no-vehicles affirmation is completed in TLC UP, not over SFTP."));
    // Name and reference are checked before the confirmations, so a bad name is reported first.
    auto name = TRY(bounded_text(body, "submitterName", submitter_name_limit));
    auto reference = TRY(bounded_text(body, "confirmationReference", confirmation_reference_limit));
    json missing = json::array();
    // Both flags must be true; each one that is absent or false is listed, so sending neither
    // names both.
    for (const auto& [member, item] :
         {std::pair{"uploadedByAuthorizedSubmitter", "upload by an authorized submitter"},
          std::pair{"affirmationCompletedInTlcUp", "affirmation completed in TLC UP"}}) {
        auto value = TRY(optional_bool(body, member));
        if (!value.value_or(false)) missing.push_back(item);
    }
    if (!missing.empty())
        return tl::unexpected(unprocessable("Both confirmations are needed to record the handoff.",
                                            {{"missing", std::move(missing)}}));

    // The stored record keeps the checked method, name and reference, both confirmations as true,
    // and recordedAt in Unix seconds.
    const json handoff = {
        {"submissionMethod", method},          {"submitterName", name},
        {"confirmationReference", reference},  {"uploadedByAuthorizedSubmitter", true},
        {"affirmationCompletedInTlcUp", true}, {"recordedAt", reservations::now_seconds()}};
    // Only a still-prepared submission changes: a second handoff (even a concurrent one) finds
    // no row to update and is refused.
    auto updated = database.execute(
        "UPDATE tlc_trip_record_submissions SET status = 'handoff_recorded', handoff = ?"
        " WHERE id = ? AND owner_uid = ? AND status = 'prepared'",
        handoff.dump(), id, context.principal.uid);
    if (!updated)
        return tl::unexpected(
            storage_failure("Unable to record the external TLC handoff", updated.error()));
    // If another request recorded a handoff between the load above and this update, no row
    // matches, changes() is 0, and the caller gets the same 409.
    if (database.changes() != 1)
        return tl::unexpected(
            conflict("The external handoff of this submission is already recorded."));
    // Reloaded so the answer shows the new status and the parsed handoff.
    auto recorded = TRY(load_submission(database, context.principal.uid, id));
    return ok({{"submission", *recorded}});
}

}  // namespace

std::vector<Endpoint> tlc_submission_endpoints() {
    return {
        {"GET", "reports/tlc-trip-records/validate", validate_trip_records},
        {"GET", "reports/tlc-trip-records", download_trip_records},
        {"GET", "reports/tlc-trip-record-submissions", list_submissions},
        {"POST", "reports/tlc-trip-record-submissions/prepare", prepare_submission},
        {"GET", "reports/tlc-trip-record-submissions/{id}/csv", download_submission_csv},
        {"POST", "reports/tlc-trip-record-submissions/{id}/handoff", record_handoff},
    };
}

}  // namespace lc::api::reports
