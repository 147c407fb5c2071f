/*
 * Loads the TLC registry fixture from JSON into named datasets of text columns and rows, and
 * answers two kinds of question from those rows. query mimics a Socrata resource read: it
 * validates the query pairs, filters rows by exact string equality, and pages them with $limit and
 * $offset. driver and vehicle find one row by normalized licence or plate and turn its expiration
 * date and flags into a Standing. fixture parses the compiled-in text once, and every caller
 * shares that instance.
 */
#include "standins/tlc_registry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "standins/fixture_files.hpp"

namespace lc::standins::tlc {

namespace {

using nlohmann::json;

// A missing column and a non-string value both read as empty text, so a sparse row never fails a
// lookup.
std::string text_of(const json& row, std::string_view column) {
    auto it = row.find(column);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Socrata's error bodies carry a code, a flag and a message.
Answer socrata_error(int status, std::string_view code, std::string message) {
    return {status, {{"code", code}, {"error", true}, {"message", std::move(message)}}};
}

// Digits only: empty text, a sign such as "-1" (the parse is unsigned) or trailing characters give
// nullopt, which query turns into a 400.
std::optional<std::size_t> whole_number(std::string_view text) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "BELL,MARCUS" -> "Marcus Bell"; other forms are title-cased as they stand.
std::string person_name(std::string_view registry_name) {
    // Swaps the parts around the first comma, joined by a space, then title-cases the result.
    // "SMITH-JONES,ANNA" becomes "ANNA SMITH-JONES" and then "Anna Smith-Jones". A letter after a
    // space, hyphen or apostrophe is raised; every other letter is lowered.
    std::string ordered(registry_name);
    if (auto comma = registry_name.find(','); comma != std::string_view::npos) {
        ordered =
            fmt::format("{} {}", registry_name.substr(comma + 1), registry_name.substr(0, comma));
    }
    bool word_start = true;
    for (auto& c : ordered) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(word_start ? std::toupper(byte) : std::tolower(byte));
        word_start = std::isspace(byte) || c == '-' || c == '\'';
    }
    return ordered;
}

Standing standing_on(std::string_view expires, std::string_view today) {
    // Dates are "YYYY-MM-DD" strings, so string order matches date order. An expiry equal to today
    // is still Active, and an empty expiry counts as Active.
    return expires.empty() || expires >= today ? Standing::Active : Standing::Expired;
}

}  // namespace

std::string normalized_plate(std::string_view plate) {
    std::string out;
    for (char c : plate) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isspace(byte)) out += static_cast<char>(std::toupper(byte));
    }
    return out;
}

// Unlike plates, inner spaces are kept; only the ends are trimmed before upper-casing.
std::string normalized_licence(std::string_view licence) {
    while (!licence.empty() && std::isspace(static_cast<unsigned char>(licence.front())))
        licence.remove_prefix(1);
    while (!licence.empty() && std::isspace(static_cast<unsigned char>(licence.back())))
        licence.remove_suffix(1);
    std::string out(licence);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string today_in_new_york() {
    // Eastern Standard Time is close enough for a calendar date of licence expiry.
    const std::time_t now = std::time(nullptr) - 5 * 3600;
    std::tm parts{};
    gmtime_r(&now, &parts);
    return fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

tl::expected<Registry, std::string> Registry::parse(std::string_view text) {
    // Parsing without exceptions returns a discarded value on bad JSON. That value is not an
    // object, so malformed text gets the same error as a wrong shape.
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("datasets") ||
        !document["datasets"].is_object()) {
        return tl::unexpected(std::string("the registry needs an object \"datasets\""));
    }
    Registry registry;
    for (const auto& [id, dataset] : document["datasets"].items()) {
        if (!dataset.is_object() || !dataset.contains("columns") || !dataset.contains("rows") ||
            !dataset["columns"].is_array() || !dataset["rows"].is_array()) {
            return tl::unexpected(fmt::format("dataset \"{}\" needs \"columns\" and \"rows\"", id));
        }
        Dataset parsed;
        for (const auto& column : dataset["columns"]) {
            if (!column.is_string())
                return tl::unexpected(
                    fmt::format("dataset \"{}\" has a column that is not a text", id));
            parsed.columns.push_back(column.get<std::string>());
        }
        for (const auto& row : dataset["rows"]) {
            if (!row.is_object())
                return tl::unexpected(
                    fmt::format("dataset \"{}\" has a row that is not an object", id));
            // Every key of a row must be a declared column holding a string, but a row may leave
            // columns out.
            for (const auto& [column, value] : row.items()) {
                if (std::find(parsed.columns.begin(), parsed.columns.end(), column) ==
                        parsed.columns.end() ||
                    !value.is_string()) {
                    return tl::unexpected(
                        fmt::format("dataset \"{}\": \"{}\" is not a text column", id, column));
                }
            }
            parsed.rows.push_back(row);
        }
        registry.datasets_.emplace_back(id, std::move(parsed));
    }
    // failingValues is optional, and entries that are not strings are ignored.
    for (const auto& value : document.value("failingValues", json::array())) {
        if (value.is_string()) registry.failing_values_.push_back(value.get<std::string>());
    }
    return registry;
}

const Registry& Registry::fixture() {
    // A function-local static is initialized once, even when several threads call first. A broken
    // fixture yields an empty Registry, so every query answers 404 and every standing stays
    // Unknown.
    static const Registry registry = [] {
        auto parsed = parse(tlc_registry_source());
        if (!parsed) {
            // A broken fixture is a build mistake; say so loudly rather than answer nonsense.
            std::fprintf(stderr, "The TLC registry fixture is broken: %s\n",
                         parsed.error().c_str());
            return Registry{};
        }
        return std::move(*parsed);
    }();
    return registry;
}

const Dataset* Registry::find(std::string_view id) const {
    for (const auto& [name, dataset] : datasets_) {
        if (name == id) return &dataset;
    }
    return nullptr;
}

Answer Registry::query(std::string_view dataset_id,
                       const std::vector<std::pair<std::string, std::string>>& pairs) const {
    const Dataset* dataset = find(dataset_id);
    if (dataset == nullptr) {
        return socrata_error(404, "not_found",
                             fmt::format("Cannot find view with id {}", dataset_id));
    }
    std::size_t limit = 1000;
    std::size_t offset = 0;
    std::vector<std::pair<std::string, std::string>> filters;
    for (const auto& [key, value] : pairs) {
        // Each pair is checked against the failing values before its own validation. A listed
        // value under any key, $ parameters included, yields 500 unless an earlier pair already
        // failed.
        if (std::find(failing_values_.begin(), failing_values_.end(), value) !=
            failing_values_.end()) {
            return socrata_error(500, "internal", "Internal error");
        }
        // Only $limit and $offset with a whole number are accepted, and a repeated one overwrites
        // the earlier value. Any other key starting with $ is a 400.
        if (!key.empty() && key.front() == '$') {
            auto number = whole_number(value);
            if ((key == "$limit" || key == "$offset") && number) {
                (key == "$limit" ? limit : offset) = *number;
                continue;
            }
            return socrata_error(400, "query.soql.invalid-parameter",
                                 fmt::format("Unsupported or malformed parameter {}", key));
        }
        if (std::find(dataset->columns.begin(), dataset->columns.end(), key) ==
            dataset->columns.end()) {
            return socrata_error(400, "query.soql.no-such-column",
                                 fmt::format("No such column: {}", key));
        }
        // Repeating a column adds a second filter, and a row must equal both values.
        filters.emplace_back(key, value);
    }
    json rows = json::array();
    std::size_t matched = 0;
    for (const auto& row : dataset->rows) {
        const bool matches = std::all_of(filters.begin(), filters.end(), [&](const auto& filter) {
            auto it = row.find(filter.first);
            return it != row.end() && it->is_string() && *it == filter.second;
        });
        if (!matches) continue;
        // matched counts every matching row, so the first offset matches are skipped, and rows are
        // then added until limit is reached. Example: 7 matches with $offset 6 return only the
        // seventh, and $limit 0 returns [].
        if (matched++ < offset) continue;
        if (rows.size() >= limit) break;
        rows.push_back(row);
    }
    return {200, rows};
}

DriverStanding Registry::driver(std::string_view licence, std::string_view today) const {
    DriverStanding standing;
    const Dataset* drivers = find(drivers_dataset);
    const std::string wanted = normalized_licence(licence);
    // An unknown dataset, or a licence that is empty after trimming, gives the default Unknown
    // standing.
    if (drivers == nullptr || wanted.empty()) return standing;
    for (const auto& row : drivers->rows) {
        // The first row whose trimmed, upper-cased license_number equals the wanted one wins.
        // substr(0, 10) keeps the date part of a longer timestamp and leaves shorter text as it
        // is.
        if (normalized_licence(text_of(row, "license_number")) != wanted) continue;
        standing.expires = text_of(row, "expiration_date").substr(0, 10);
        standing.official_name = person_name(text_of(row, "name"));
        standing.standing = standing_on(standing.expires, today);
        return standing;
    }
    return standing;
}

VehicleStanding Registry::vehicle(std::string_view plate, std::string_view today) const {
    VehicleStanding standing;
    // The normalized plate is returned even when no row matches, with standing Unknown.
    standing.plate = normalized_plate(plate);
    const Dataset* vehicles = find(vehicles_dataset);
    if (vehicles == nullptr || standing.plate.empty()) return standing;
    for (const auto& row : vehicles->rows) {
        if (normalized_plate(text_of(row, "dmv_license_plate_number")) != standing.plate) continue;
        standing.expires = text_of(row, "expiration_date").substr(0, 10);
        standing.base_number = text_of(row, "base_number");
        standing.base_name = text_of(row, "base_name");
        // A row whose active column is not exactly "YES" is Expired whatever its date; otherwise
        // the expiry decides, as for drivers.
        standing.standing = text_of(row, "active") == "YES" ? standing_on(standing.expires, today)
                                                            : Standing::Expired;
        return standing;
    }
    return standing;
}

}  // namespace lc::standins::tlc
