#pragma once
// The company API's TLC assignment checks for trips with a dispatching-base snapshot: a linked
// driver's licence and chosen vehicle against the TLC registry fixture, with or without the
// live official check. Pure over the records given (the caller loads them).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "standins/tlc_registry.hpp"

namespace lc::api::dispatch {

// Result codes the workspace reads; only a "blocked" result with another code than
// kVehicleSelectionRequired keeps a driver from being offered or assigned.
inline constexpr const char* kVehicleSelectionRequired = "TLC_VEHICLE_SELECTION_REQUIRED";

struct Preflight {
    std::string status;  // blocked, unavailable, official_check_required, eligible, not_applicable
    std::string code;
    std::string message;
    // Set for live checks that passed: what an assignment snapshot records.
    std::optional<nlohmann::json> verified;

    bool blocks() const {
        return status == "unavailable" ||
               (status == "blocked" && code != kVehicleSelectionRequired);
    }
    nlohmann::json to_json(const std::string& driver_uid) const;
};

enum class OfficialCheck { Skip, Live };

struct PreflightInput {
    const nlohmann::json& reservation;
    // The company's linked-users entry of the driver, or nullopt when not linked.
    const std::optional<nlohmann::json>& driver;
    // The vehicle chosen: a fleet entry, or an object with `id` null when none.
    const nlohmann::json& selected_vehicle;
    // A recorded `tlcPreAssignmentVerification` of this driver on this reservation, if any.
    const nlohmann::json& recorded_verification;
    OfficialCheck official_check;
    bool official_source_available;
    std::string today;  // "YYYY-MM-DD"
};

Preflight tlc_preflight(const standins::tlc::Registry& registry, const PreflightInput& input);

// The licence number a driver record carries: `tlc.number`, `tlcNumber`, `license_number`.
std::string licence_of(const nlohmann::json& driver);
// The plate of a vehicle record: `mainInfo.plate`, `plate`, `dmv_license_plate_number`.
std::string plate_of(const nlohmann::json& vehicle);
// The fleet entry of `driver` that `choice` names (an object with `id`, or the workspace's
// "{position}-{id}-{index}" text); the only vehicle when there is no choice and exactly one.
std::optional<nlohmann::json> chosen_vehicle(const nlohmann::json& driver,
                                             const nlohmann::json& choice);

}  // namespace lc::api::dispatch
