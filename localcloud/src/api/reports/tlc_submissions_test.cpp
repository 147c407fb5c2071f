/*
 * Drives the TLC trip-record endpoints end to end against golden fixture trips read from the JSON
 * files in TOVRA_TLC_FIXTURES. Each fixture carries a reservation with its offers, job logs and
 * status map, plus the `expected` row the TLC file should hold for it. SetUp seeds every fixture
 * under the company "TLC1" before each test. The tests rebuild the expected CSV on their own from
 * those rows and compare it byte for byte with the server's answer. They then walk prepare, stored
 * file and handoff in that order, and check the refusals for incomplete trips, malformed input and
 * a caller from another company.
 */
#include "api/reports/tlc_submissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "api/reports/tlc_trip_file.hpp"
#include "api/reports/tlc_trip_record.hpp"
#include "api/testing/api_harness.hpp"

namespace lc::api::reports {
namespace {

using nlohmann::json;
using test_support::Answer;

// What the TLC requires of each trip, read straight off the golden rows.
constexpr std::array<std::string_view, 9> required_columns = {
    "dispatching_base_number",    "pickup_date",           "pickup_time",
    "TLC_drivers_license_number", "license_plate",         "pickup_location_name",
    "pickup_location_type",       "dropoff_location_name", "dropoff_location_type"};

// Collects every .json file in the fixture directory and sorts the paths, because
// directory_iterator gives no fixed order; the golden list, and every expected file built from it,
// therefore comes out the same on each run.
std::vector<json> golden_trips() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TOVRA_TLC_FIXTURES))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<json> golden;
    for (const auto& file : files) {
        std::ifstream input(file);
        golden.push_back(json::parse(input));
    }
    return golden;
}

// A golden trip is complete when each of the nine required columns in its `expected` row is a
// non-empty text; this assumes the fixtures write every one of those columns as a string.
bool complete(const json& golden) {
    return std::all_of(required_columns.begin(), required_columns.end(), [&](auto column) {
        return !golden["expected"][std::string(column)].get<std::string>().empty();
    });
}

// The file as the TLC reads it, written here from the golden columns alone.
std::string expected_csv(const std::vector<json>& goldens) {
    // Each cell is doubled-quote escaped and wrapped in quotes, with a comma before every cell but
    // the first and CR LF after each line. Example: the cell a"b finds the quote at 1, inserts
    // another to give a""b, resumes at 3, finds no more, and is written as "a""b".
    std::string csv;
    auto line = [&csv](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i];
            // Stepping `at` by 2 skips both the inserted quote and the original one, so the same
            // quote is never doubled twice.
            for (std::size_t at = 0; (at = cell.find('"', at)) != std::string::npos; at += 2)
                cell.insert(at, "\"");
            csv += (i ? ",\"" : "\"") + cell + "\"";
        }
        csv += "\r\n";
    };
    std::vector<std::string> header;
    // The header is the tlc_columns names themselves, in the same order the row cells use below.
    for (auto column : tlc_columns) header.emplace_back(column);
    line(header);
    for (const json& golden : goldens) {
        std::vector<std::string> cells;
        for (auto column : tlc_columns)
            cells.push_back(golden["expected"][std::string(column)].get<std::string>());
        line(cells);
    }
    return csv;
}

// Header names are matched ignoring case; an absent header gives empty text, so an EXPECT_EQ on it
// fails with a readable diff instead of throwing.
std::string header_of(const Answer& answer, std::string_view name) {
    for (const auto& [key, value] : answer.headers)
        if (http::equals_ignoring_case(key, name)) return value;
    return {};
}

// Every golden trip stored as the company "TLC1" keeps it, with its offers and job logs.
class TlcSubmissionsTest : public test_support::ApiHarness {
  protected:
    // The harness serves only the TLC submission endpoints, so every call in these tests reaches
    // them directly.
    TlcSubmissionsTest() : ApiHarness(tlc_submission_endpoints()) {}

    void SetUp() override {
        // The fixtures are reloaded for each test, so one test's seeded data cannot depend on
        // another's.
        goldens = golden_trips();
        std::vector<std::pair<std::string, json>> documents;
        // Status ids may repeat across fixtures; the set's insert result seeds each statuses
        // document once.
        std::set<std::string> statuses;
        for (const json& golden : goldens) {
            for (const auto& [id, name] : golden["statusMap"].items())
                if (statuses.insert(id).second)
                    documents.push_back({"statuses/" + id, {{"name", name}}});
            const json& reservation = golden["reservation"];
            // Reservations go under users/TLC1, the uid `call` uses by default, so a call as
            // "OTHER" sees none of them.
            const std::string path =
                "users/TLC1/reservations/" + reservation["id"].get<std::string>();
            documents.push_back({path, reservation});
            // Fallback ids for offers and logs that have none. The default argument of value() is
            // always evaluated, so n advances for every offer and log, whether or not it has its
            // own id, and keeps counting from the offers into the logs.
            int n = 0;
            for (const json& offer : golden["offers"])
                documents.push_back(
                    {path + "/offers/" + offer.value("id", "o" + std::to_string(++n)), offer});
            for (const json& log : golden["jobLogs"])
                documents.push_back(
                    {path + "/job-logs/" + log.value("id", "l" + std::to_string(++n)), log});
        }
        // Everything is seeded in one call once all fixtures are gathered.
        seed(documents);
    }

    // Sends a request as the given company; a null body is passed on to api_request unchanged.
    Answer call(const std::string& method, const std::string& path, const json& body = nullptr,
                const std::string& uid = "TLC1") {
        return send(api_request(method, path, body), uid);
    }

    // The default prepare body uses the clean range and a base license padded with spaces and in
    // lower case; the other test expects it back trimmed and upper-cased. update() replaces
    // top-level keys, so a test changes one field without restating the rest.
    json prepare(json changes) {
        json body = {{"from", clean_from},
                     {"to", clean_to},
                     {"baseLicenseNumber", " b12345 "},
                     {"affirmationType", "trip_records"},
                     {"noVehiclesDispatchedAcrossAllSystemsConfirmed", false}};
        body.update(changes);
        return body;
    }

    // The default handoff confirms both the upload and the affirmation; tests override single
    // fields through update().
    static json handoff(json changes = json::object()) {
        json body = {{"submissionMethod", "tlc_up"},
                     {"submitterName", "Dana Ortiz"},
                     {"confirmationReference", "TLCUP-2025-0042"},
                     {"uploadedByAuthorizedSubmitter", true},
                     {"affirmationCompletedInTlcUp", true}};
        body.update(changes);
        return body;
    }

    std::vector<json> goldens;
    // 2025-03-09 18:00 UTC to 2025-04-10 13:00 UTC: the two DST trips and the late-recorded one,
    // all complete.
    static constexpr std::int64_t clean_from = 1741543200, clean_to = 1744290000;
    // The clean range holds only complete trips; whole_range spans every fixture, the incomplete
    // ones included.
    const std::string clean_range =
        "?from=" + std::to_string(clean_from) + "&to=" + std::to_string(clean_to);
    const std::string whole_range = "?from=1700000000&to=1800000000";
};

// Picks the fixtures whose reservation day, in Unix seconds like from and to, falls inside the
// clean range (both ends included); fixtures without a numeric day are left out. Exactly three
// must qualify.
TEST_F(TlcSubmissionsTest, TheFileEqualsTheGoldenRowsByteForByte) {
    std::vector<json> in_range;
    for (const json& golden : goldens) {
        const json& day = golden["reservation"]["day"];
        if (day.is_number() && day >= clean_from && day <= clean_to) in_range.push_back(golden);
    }
    ASSERT_EQ(in_range.size(), 3u);

    const Answer valid = call("GET", "reports/tlc-trip-records/validate" + clean_range);
    ASSERT_EQ(valid.status, 200) << valid.raw;
    EXPECT_EQ(valid.body["recordCount"], 3);

    const Answer file = call("GET", "reports/tlc-trip-records" + clean_range);
    ASSERT_EQ(file.status, 200) << file.raw;
    // The whole body is compared, so column order, quoting, CR LF endings and row order all have
    // to match.
    EXPECT_EQ(file.raw, expected_csv(in_range));
    EXPECT_EQ(header_of(file, "Content-Type"), "text/csv; charset=utf-8");
    // The download name carries the range's first and last days as yyyymmdd, once as a quoted
    // plain name and once in the filename*=UTF-8'' form.
    EXPECT_EQ(header_of(file, "Content-Disposition"),
              "attachment; filename=\"tlc-trip-records-20250309-20250410.csv\"; "
              "filename*=UTF-8''tlc-trip-records-20250309-20250410.csv");
}

// Every incomplete fixture that has a numeric day must be named by its readableId in the 422
// answer, and no complete one may be; the fixtures must provide at least three such trips.
TEST_F(TlcSubmissionsTest, IncompleteTripsBlockTheFileAndNameEveryTrip) {
    std::set<int> incomplete_ids;
    for (const json& golden : goldens)
        if (!complete(golden) && golden["reservation"]["day"].is_number())
            incomplete_ids.insert(golden["reservation"]["readableId"].get<int>());
    ASSERT_GE(incomplete_ids.size(), 3u);

    // The validate and file endpoints must refuse the whole range in the same way.
    for (const std::string path :
         {"reports/tlc-trip-records/validate", "reports/tlc-trip-records"}) {
        const Answer refused = call("GET", path + whole_range);
        ASSERT_EQ(refused.status, 422) << path;
        std::set<int> named;
        for (const json& trip : refused.body["invalidTrips"]) {
            named.insert(trip["readableId"].get<int>());
            // Each named trip carries at least one error sentence.
            EXPECT_FALSE(trip["errors"].empty());
        }
        EXPECT_EQ(named, incomplete_ids) << path;
    }
    // The opaque place id leaves the pickup unnamed; the rule says so in words.
    const Answer refused = call("GET", "reports/tlc-trip-records/validate" + whole_range);
    // The expected sentences follow the server's requirement order, so the comparison also checks
    // that order.
    for (const json& trip : refused.body["invalidTrips"]) {
        if (trip["reservationId"] == "r-opaque")
            EXPECT_EQ(trip["errors"],
                      json({"Missing driver TLC license number.", "Missing vehicle license plate.",
                            "Missing pickup location."}));
    }
    // Preparing a submission over the same range is refused too, naming the same number of trips.
    const Answer prepared = call("POST", "reports/tlc-trip-record-submissions/prepare",
                                 prepare({{"from", 1700000000}, {"to", 1800000000}}));
    EXPECT_EQ(prepared.status, 422);
    EXPECT_EQ(prepared.body["invalidTrips"].size(), incomplete_ids.size());
}

// Prepare with the defaults: the base license comes back trimmed and upper-cased, the period as
// calendar days, and the artifact counts the three clean trips under a filename that includes the
// base number.
TEST_F(TlcSubmissionsTest, PreparedFileMatchesItsFingerprintAndTheHandoffIsRecordedOnce) {
    const Answer prepared =
        call("POST", "reports/tlc-trip-record-submissions/prepare", prepare(json::object()));
    ASSERT_EQ(prepared.status, 200) << prepared.raw;
    const json submission = prepared.body["submission"];
    EXPECT_EQ(submission["baseLicenseNumber"], "B12345");
    EXPECT_EQ(submission["submissionStatus"], "prepared");
    EXPECT_EQ(submission["period"], json({{"fromDate", "2025-03-09"}, {"toDate", "2025-04-10"}}));
    EXPECT_EQ(submission["artifact"]["recordCount"], 3);
    EXPECT_EQ(submission["artifact"]["filename"], "tlc-trip-records-B12345-20250309-20250410.csv");

    const std::string id = submission["id"];
    const Answer stored = call("GET", "reports/tlc-trip-record-submissions/" + id + "/csv");
    ASSERT_EQ(stored.status, 200);
    // The stored bytes must hash to the recorded fingerprint and equal a freshly generated file
    // for the same range.
    EXPECT_EQ(sha256_hex(stored.raw), submission["artifact"]["csvSha256"]);
    EXPECT_EQ(stored.raw, call("GET", "reports/tlc-trip-records" + clean_range).raw);
    EXPECT_NE(header_of(stored, "Content-Disposition")
                  .find(submission["artifact"]["filename"].get<std::string>()),
              std::string::npos);

    // The first handoff is accepted and moves the submission to handoff_recorded.
    const Answer recorded =
        call("POST", "reports/tlc-trip-record-submissions/" + id + "/handoff", handoff());
    ASSERT_EQ(recorded.status, 200) << recorded.raw;
    EXPECT_EQ(recorded.body["submission"]["submissionStatus"], "handoff_recorded");
    EXPECT_EQ(recorded.body["submission"]["handoff"]["submitterName"], "Dana Ortiz");
    // A second handoff is refused with 409 even with a different submitter; the stored file is
    // then checked to be unchanged.
    const Answer again = call("POST", "reports/tlc-trip-record-submissions/" + id + "/handoff",
                              handoff({{"submitterName", "Someone Else"}}));
    EXPECT_EQ(again.status, 409);
    // The stored bytes and the first record stay as they were.
    EXPECT_EQ(call("GET", "reports/tlc-trip-record-submissions/" + id + "/csv").raw, stored.raw);

    // A no-vehicles affirmation prepares without an artifact, because it carries no trip file.
    const Answer later = call("POST", "reports/tlc-trip-record-submissions/prepare",
                              prepare({{"affirmationType", "no_vehicles_dispatched"},
                                       {"noVehiclesDispatchedAcrossAllSystemsConfirmed", true}}));
    ASSERT_EQ(later.status, 200) << later.raw;
    EXPECT_FALSE(later.body["submission"].contains("artifact"));
    // The list comes newest first: the affirmation, then the trip file that still holds the first
    // handoff's submitter name.
    const Answer list = call("GET", "reports/tlc-trip-record-submissions?limit=25");
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body["submissions"].size(), 2u);
    EXPECT_EQ(list.body["submissions"][0]["id"], later.body["submission"]["id"]);
    EXPECT_EQ(list.body["submissions"][1]["handoff"]["submitterName"], "Dana Ortiz");
    // Another company's uid lists nothing from TLC1.
    EXPECT_TRUE(call("GET", "reports/tlc-trip-record-submissions", nullptr, "OTHER")
                    .body["submissions"]
                    .empty());
}

// Prepares a no-vehicles affirmation first, so `csv` and `record` point at a submission that has
// no file.
TEST_F(TlcSubmissionsTest, RefusesWhatTheTlcWouldNotAccept) {
    const std::string id = call("POST", "reports/tlc-trip-record-submissions/prepare",
                                prepare({{"affirmationType", "no_vehicles_dispatched"},
                                         {"noVehiclesDispatchedAcrossAllSystemsConfirmed", true}}))
                               .body["submission"]["id"];
    ASSERT_FALSE(id.empty());
    const std::string csv = "reports/tlc-trip-record-submissions/" + id + "/csv";
    const std::string record = "reports/tlc-trip-record-submissions/" + id + "/handoff";
    const std::string prepare_path = "reports/tlc-trip-record-submissions/prepare";
    // A case passes when the status matches and, if `missing` is not null, the answer's `missing`
    // list equals it.
    struct Case {
        std::string what, method, path;
        json body;
        std::string uid;
        int status;
        json missing;
    };
    // Malformed input gets 400, well-formed input that lacks a confirmation, value or trips gets
    // 422, and a file that does not exist or belongs to another company gets 404. B123456 is
    // refused here while B12345 is accepted in the test above, and a 501-character confirmation
    // reference is refused.
    const std::vector<Case> cases = {
        {"no base license",
         "POST",
         prepare_path,
         prepare({{"baseLicenseNumber", "  "}}),
         "TLC1",
         422,
         {"base license"}},
        {"no-vehicles unconfirmed",
         "POST",
         prepare_path,
         prepare({{"affirmationType", "no_vehicles_dispatched"}}),
         "TLC1",
         422,
         {"no-vehicles confirmation"}},
        {"license too long", "POST", prepare_path, prepare({{"baseLicenseNumber", "B123456"}}),
         "TLC1", 400, nullptr},
        {"license with a quote", "POST", prepare_path, prepare({{"baseLicenseNumber", "B1'2"}}),
         "TLC1", 400, nullptr},
        {"unknown type", "POST", prepare_path, prepare({{"affirmationType", "both"}}), "TLC1", 400,
         nullptr},
        {"range backwards", "POST", prepare_path, prepare({{"from", clean_to}, {"to", clean_from}}),
         "TLC1", 400, nullptr},
        {"no trips: file the affirmation", "POST", prepare_path,
         prepare({{"from", 1000}, {"to", 2000}}), "TLC1", 422, nullptr},
        {"no CSV for an affirmation", "GET", csv, nullptr, "TLC1", 404, nullptr},
        {"another company's file", "GET", csv, nullptr, "OTHER", 404, nullptr},
        {"another company's handoff", "POST", record, handoff(), "OTHER", 404, nullptr},
        {"sftp for an affirmation", "POST", record, handoff({{"submissionMethod", "sftp"}}), "TLC1",
         400, nullptr},
        {"nameless submitter", "POST", record, handoff({{"submitterName", " "}}), "TLC1", 400,
         nullptr},
        {"reference too long", "POST", record,
         handoff({{"confirmationReference", std::string(501, 'x')}}), "TLC1", 400, nullptr},
        {"upload not confirmed",
         "POST",
         record,
         handoff({{"uploadedByAuthorizedSubmitter", false}}),
         "TLC1",
         422,
         {"upload by an authorized submitter"}},
        {"validation without a range", "GET", "reports/tlc-trip-records/validate?from=1", nullptr,
         "TLC1", 400, nullptr},
    };
    // Every refusal must carry a non-empty message whatever its status.
    for (const auto& c : cases) {
        const Answer answer = call(c.method, c.path, c.body, c.uid);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
        EXPECT_FALSE(answer.body.value("message", "").empty()) << c.what;
        // The `missing` names are compared as a whole list, so extra entries also fail the case.
        if (!c.missing.is_null()) EXPECT_EQ(answer.body["missing"], c.missing) << c.what;
    }
    // None of the refused handoffs was recorded.
    EXPECT_EQ(call("POST", record, handoff()).status, 200);
}

// Checks sha256_hex against two known digests, and checks that the disposition writes each byte
// outside printable ASCII, and each quote, as '_' in the plain name while percent-encoding it in
// filename*. The two UTF-8 bytes of ä give two underscores in the plain name and %C3%A4 in the
// encoded one; a space stays in the plain name but becomes %20.
TEST(TlcTripFile, FingerprintsAndNamesFiles) {
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(attachment_disposition("trips märz \"1\".csv"),
              "attachment; filename=\"trips m__rz _1_.csv\"; "
              "filename*=UTF-8''trips%20m%C3%A4rz%20%221%22.csv");
}

}  // namespace
}  // namespace lc::api::reports
