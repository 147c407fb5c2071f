#pragma once
// The TLC trip-record file a company hands to the Taxi and Limousine Commission: the 26 column
// names as header and one line per trip, every cell quoted (inner quotes doubled), each line
// ended by CR LF, UTF-8 without a byte order mark. Before a file is built every trip must carry
// the values the TLC requires; `incomplete_trips` says which do not, and why.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace lc::api::reports {

// `rows` are objects keyed by TLC column name; a missing column is written empty.
std::string tlc_csv(const std::vector<nlohmann::json>& rows);

// For each trip (a reservation record with `reportTlcRow`) that lacks a required value:
// {readableId or reservationId, errors: ["Missing …", …]}, in the trips' order.
nlohmann::json incomplete_trips(const std::vector<nlohmann::json>& trips);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

// `attachment` with the name both plain (ASCII, quoted) and as filename*=UTF-8''…
std::string attachment_disposition(std::string_view file_name);

}  // namespace lc::api::reports
