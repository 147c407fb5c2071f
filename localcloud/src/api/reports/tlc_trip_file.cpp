/*
 * Builds the TLC trip-record CSV from rows keyed by column name, lists which trips lack required
 * values, and gives the SHA-256 fingerprint and Content-Disposition text used when a file is
 * served. tlc_csv and incomplete_trips both work from a trip's column values: the writer emits
 * whatever a row holds, while the checker reads each trip's reportTlcRow against a fixed
 * requirements table. A trip passes only when every required column holds non-empty text. Every
 * cell is quoted, with inner quotes doubled.
 */
#include "api/reports/tlc_trip_file.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <cctype>

#include "api/reports/tlc_trip_record.hpp"

namespace lc::api::reports {

using nlohmann::json;

namespace {

// Example: he said "hi" is written as "he said ""hi""".
void append_cell(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// What the TLC requires of every trip, and the sentence for a trip that lacks it.
struct Requirement {
    // Several columns can share one requirement, so the trip gets a single sentence for them.
    std::vector<std::string_view> columns;
    std::string_view error;
};

// Built once on first use. A trip gets at most one sentence per requirement, in this list's order,
// whatever number of that requirement's columns are empty.
const std::vector<Requirement>& requirements() {
    static const std::vector<Requirement> list = {
        {{"dispatching_base_number"}, "Missing dispatching base number."},
        {{"pickup_date", "pickup_time"}, "Missing pickup date and time."},
        {{"TLC_drivers_license_number"}, "Missing driver TLC license number."},
        {{"license_plate"}, "Missing vehicle license plate."},
        {{"pickup_location_name", "pickup_location_type"}, "Missing pickup location."},
        {{"dropoff_location_name", "dropoff_location_type"}, "Missing dropoff location."},
    };
    return list;
}

// Only a non-empty string counts as filled; a number, null or absent column counts as missing.
bool filled(const json& row, std::string_view column) {
    auto it = row.find(column);
    return it != row.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

std::string tlc_csv(const std::vector<json>& rows) {
    std::string out;
    // The reserve is only an estimate; the string grows past it as needed.
    out.reserve(64 + rows.size() * 320);
    // write_line takes a function from column name to cell text, so the header and the rows share
    // the same quoting, separators and CR LF ending.
    auto write_line = [&out](auto&& cell_of) {
        for (std::size_t i = 0; i < tlc_columns.size(); ++i) {
            if (i) out += ',';
            append_cell(out, cell_of(tlc_columns[i]));
        }
        out += "\r\n";
    };
    write_line([](std::string_view column) { return column; });
    for (const json& row : rows) {
        // A missing or non-string value becomes an empty cell. The returned view points into
        // `row`, which outlives the call.
        write_line([&row](std::string_view column) -> std::string_view {
            auto it = row.find(column);
            if (it == row.end() || !it->is_string()) return {};
            return it->get_ref<const std::string&>();
        });
    }
    return out;
}

json incomplete_trips(const std::vector<json>& trips) {
    json incomplete = json::array();
    for (const json& trip : trips) {
        // A trip without reportTlcRow is checked against an empty object, so it fails all six
        // requirements.
        const json& row = trip.contains("reportTlcRow") ? trip["reportTlcRow"] : json::object();
        json errors = json::array();
        for (const auto& requirement : requirements()) {
            for (const auto column : requirement.columns) {
                // Stop at the first empty column so the requirement's sentence is added once.
                if (!filled(row, column)) {
                    errors.push_back(requirement.error);
                    break;
                }
            }
        }
        if (errors.empty()) continue;
        json entry = {{"errors", std::move(errors)}};
        // readableId is copied only when it is a number or a string; reservationId is always set,
        // to empty text when the trip has no id.
        if (auto readable = trip.find("readableId");
            readable != trip.end() && (readable->is_number() || readable->is_string()))
            entry["readableId"] = *readable;
        entry["reservationId"] = trip.value("id", "");
        incomplete.push_back(std::move(entry));
    }
    return incomplete;
}

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    // libsodium's SHA-256 over the raw bytes; two lower-case hex digits per byte give 64
    // characters.
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string hex;
    hex.reserve(sizeof digest * 2);
    for (const unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
    return hex;
}

std::string attachment_disposition(std::string_view file_name) {
    std::string plain, encoded;
    for (const unsigned char c : file_name) {
        // Letters, digits, '-', '_' and '.' pass unchanged into filename*; every other byte, each
        // byte of a multi-byte UTF-8 character included, becomes %XX in upper-case hex.
        const bool safe = std::isalnum(c) || c == '-' || c == '_' || c == '.';
        // The plain name keeps printable ASCII except the quote and backslash, which would break
        // the quoted form; every other byte becomes '_'.
        plain += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
        encoded += safe ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    }
    return fmt::format("attachment; filename=\"{}\"; filename*=UTF-8''{}", plain, encoded);
}

}  // namespace lc::api::reports
