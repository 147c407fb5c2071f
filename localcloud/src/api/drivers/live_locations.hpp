#pragma once
// The stand-in for the drivers' location sharing: a position store that the driver
// applications report into (here: the seed and a test hook), and the company's view of it, the
// answer of GET drivers/live-locations.
//
// Positions live in the top-level collection driver-live-locations/{driverUid}, which only the
// server reads and writes. A company sees the positions of its linked drivers only.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "firestore/documents.hpp"

namespace lc::api::drivers {

inline constexpr std::string_view positions_collection = "driver-live-locations";
// A shared position older than this is shown as "stale".
inline constexpr std::chrono::minutes stale_after{10};

struct ReportedPosition {
    double lat = 0;
    double lng = 0;
    std::int64_t at_millis = 0;
    bool sharing = true;  // false: the driver switched sharing off; the last position stays
    std::string address;  // optional place label
};

firestore::Write position_write(std::string_view driver_uid, const ReportedPosition& position);

// The linked drivers of `tenant_uid` with status, position, marker colour and active job, in
// the linked-users order. `now_millis` decides what is stale.
nlohmann::json live_locations(const firestore::Engine& engine, std::string_view tenant_uid,
                              std::int64_t now_millis);

}  // namespace lc::api::drivers
