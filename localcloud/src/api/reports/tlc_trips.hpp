#pragma once
// A company's trips as TLC trip records: its reservations with a pickup day in a range (cancelled
// ones left out), each with the offer it was assigned through, its job logs and the 26 columns
// computed from them. Shared by the company's own TLC file and the operator's audit rows.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "api/framework.hpp"
#include "api/reports/tlc_trip_record.hpp"
#include "firestore/documents.hpp"

namespace lc::api::reports {

// The query's `from` and `to` (Unix seconds, `to` not before `from`); 400 otherwise.
struct SecondsRange {
    std::int64_t from = 0, to = 0;
};
tl::expected<SecondsRange, ApiError> seconds_range(const Context& context);

// Every global status id with its name (its label, else the id, when it has none).
StatusNames status_names(const firestore::Engine& engine);

// The plain reservation records of `uid` whose `day` lies in [from, to] (Unix seconds), each with
// `reportTlcRow`, in pickup-day order.
std::vector<nlohmann::json> tlc_trips(const firestore::Engine& engine, std::string_view uid,
                                      std::int64_t from, std::int64_t to, const StatusNames& names);

// The zone the company reports in: its first company profile's `timeZone` (else `timezone`)
// when that names a known zone, else "UTC".
std::string report_zone(const firestore::Engine& engine, std::string_view uid);

}  // namespace lc::api::reports
