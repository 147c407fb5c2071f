/*
 * Runs the TLC assignment preflight as a fixed ladder of checks that returns at the first one
 * deciding the outcome. The checks run in order: no dispatching-base snapshot, then an unlinked
 * driver, then a missing, unknown or expired licence, then a vehicle not chosen or not in the
 * fleet, then an unknown or expired plate. Last comes either a recorded verification in skip mode
 * or the official-source switch in live mode. licence_of, plate_of and chosen_vehicle read the
 * varied record shapes, while the registry supplies standing, expiry, official name and base; only
 * a passing live check fills verified.
 */
#include "api/dispatch/tlc_checks.hpp"

#include <fmt/format.h>

#include <charconv>

#include "api/dispatch/offer_document.hpp"
#include "api/reservations/record_rules.hpp"

namespace lc::api::dispatch {

namespace {

using nlohmann::json;
using reservations::text_member;
namespace tlc = standins::tlc;

// Every non-passing outcome is built here, so verified stays empty on all of them.
Preflight result(std::string status, std::string code, std::string message) {
    return {std::move(status), std::move(code), std::move(message), std::nullopt};
}

// An empty object counts as no snapshot, so such a trip is not_applicable.
bool has_snapshot(const json& reservation) {
    auto it = reservation.find("dispatchingBaseSnapshot");
    return it != reservation.end() && it->is_object() && !it->empty();
}

}  // namespace

json Preflight::to_json(const std::string& driver_uid) const {
    return {{"driverUid", driver_uid}, {"status", status}, {"code", code}, {"message", message}};
}

std::string licence_of(const json& driver) {
    // A tlc member that is not an object, or that has no number, falls through to the flat members
    // instead of ending the search.
    if (auto tlc = driver.find("tlc"); tlc != driver.end() && tlc->is_object()) {
        if (auto number = text_member(*tlc, "number"); !number.empty()) return number;
    }
    for (const char* member : {"tlcNumber", "license_number"}) {
        if (auto number = text_member(driver, member); !number.empty()) return number;
    }
    return {};
}

std::string plate_of(const json& vehicle) {
    if (auto info = vehicle.find("mainInfo"); info != vehicle.end() && info->is_object()) {
        if (auto plate = text_member(*info, "plate"); !plate.empty()) return plate;
    }
    for (const char* member : {"plate", "dmv_license_plate_number"}) {
        if (auto plate = text_member(vehicle, member); !plate.empty()) return plate;
    }
    return {};
}

std::optional<json> chosen_vehicle(const json& driver, const json& choice) {
    const json fleet = driver.value("fleet", json::array());
    if (!fleet.is_array()) return std::nullopt;
    std::string wanted_id;
    std::optional<std::size_t> position;
    // An object choice names the vehicle by id alone; an empty or non-string id gives no vehicle,
    // even when the fleet has only one.
    if (choice.is_object()) {
        wanted_id = choice.contains("id") && choice["id"].is_string()
                        ? choice["id"].get<std::string>()
                        : "";
        if (wanted_id.empty()) return std::nullopt;
    } else if (choice.is_string() && !choice.get<std::string>().empty()) {
        // "{position}-{id}-{index}": the position decides; the id (which may hold hyphens)
        // must agree with the entry found there.
        const std::string text = choice.get<std::string>();
        // For example, "2-abc-def-5" has its first hyphen at 1 and its last at 9, so the position
        // is 2 and the id is "abc-def"; the trailing index is never read. Text with a single
        // hyphen, or with a non-number before the first hyphen, gives no vehicle.
        const auto first = text.find('-');
        const auto last = text.rfind('-');
        std::size_t index = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + first, index);
        if (first == std::string::npos || last <= first || error != std::errc{} ||
            end != text.data() + first)
            return std::nullopt;
        position = index;
        wanted_id = text.substr(first + 1, last - first - 1);
    } else {
        // Null, an empty string or any other kind of value picks the vehicle only when the fleet
        // has exactly one entry.
        if (fleet.size() == 1) return fleet.front();
        return std::nullopt;
    }
    // With a position, only that entry is tried and its id must equal the id in the text; a
    // position beyond the end of the fleet finds nothing.
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        if (position && *position != i) continue;
        if (fleet[i].is_object() && text_member(fleet[i], "id") == wanted_id) return fleet[i];
    }
    return std::nullopt;
}

Preflight tlc_preflight(const tlc::Registry& registry, const PreflightInput& input) {
    // The snapshot check comes first, so a non-TLC trip is not_applicable even when the driver is
    // not linked.
    if (!has_snapshot(input.reservation)) {
        return result("not_applicable", "TLC_NOT_APPLICABLE",
                      "This trip is not dispatched under a TLC base.");
    }
    if (!input.driver) {
        return result("blocked", "TLC_DRIVER_NOT_LINKED",
                      "This driver is not linked to the company.");
    }
    const json& driver = *input.driver;
    const std::string name = display_name(driver);
    const std::string licence = tlc::normalized_licence(licence_of(driver));
    if (licence.empty()) {
        return result("blocked", "TLC_DRIVER_LICENSE_MISSING",
                      fmt::format("{} has no TLC driver licence on file.", name));
    }
    // The licence is normalized before the lookup, and that same normalized form is compared with
    // a recorded verification further down.
    const auto standing = registry.driver(licence, input.today);
    if (standing.standing == tlc::Standing::Unknown) {
        return result("blocked", "TLC_DRIVER_LICENSE_NOT_FOUND",
                      fmt::format("TLC licence {} was not found in the TLC registry.", licence));
    }
    if (standing.standing == tlc::Standing::Expired) {
        return result("blocked", "TLC_DRIVER_LICENSE_EXPIRED",
                      fmt::format("TLC licence {} expired on {}.", licence, standing.expires));
    }
    const auto vehicle = chosen_vehicle(driver, input.selected_vehicle);
    if (!vehicle) {
        // Separates a named vehicle that is missing from the fleet, which blocks, from no choice
        // at all, which uses kVehicleSelectionRequired and so does not block under
        // Preflight::blocks.
        const bool named = input.selected_vehicle.is_object()
                               ? !text_member(input.selected_vehicle, "id").empty()
                               : input.selected_vehicle.is_string() &&
                                     !input.selected_vehicle.get<std::string>().empty();
        if (named) {
            return result("blocked", "TLC_VEHICLE_NOT_IN_FLEET",
                          fmt::format("The selected vehicle is not in {}'s fleet.", name));
        }
        return result("blocked", kVehicleSelectionRequired,
                      "Select the vehicle for this trip to check its TLC licence.");
    }
    const std::string plate = tlc::normalized_plate(plate_of(*vehicle));
    const auto car = registry.vehicle(plate, input.today);
    // The registry is queried even for an empty plate, but an empty plate is still reported as not
    // found and shown as "(none)".
    if (plate.empty() || car.standing == tlc::Standing::Unknown) {
        return result("blocked", "TLC_VEHICLE_NOT_FOUND",
                      fmt::format("Vehicle plate {} is not a licensed TLC vehicle.",
                                  plate.empty() ? "(none)" : plate));
    }
    if (car.standing == tlc::Standing::Expired) {
        return result(
            "blocked", "TLC_VEHICLE_EXPIRED",
            fmt::format("The TLC vehicle licence of plate {} expired on {}.", plate, car.expires));
    }
    const std::string vehicle_id = text_member(*vehicle, "id");
    // Skip mode reuses an earlier live result only when it was eligible for this same vehicle id
    // and normalized licence; after a change of vehicle the result is official_check_required,
    // which blocks does not treat as blocking.
    if (input.official_check == OfficialCheck::Skip) {
        const json& recorded = input.recorded_verification;
        if (recorded.is_object() && text_member(recorded, "status") == "eligible" &&
            text_member(recorded, "vehicleId") == vehicle_id &&
            text_member(recorded, "driverTlcLicenseNumber") == licence) {
            return result("eligible", "TLC_ELIGIBLE",
                          fmt::format("Officially verified: {} with plate {}.",
                                      standing.official_name, plate));
        }
        return result("official_check_required", "TLC_OFFICIAL_CHECK_REQUIRED",
                      "Licence and vehicle are on file; a live official check is still needed.");
    }
    // Reached only in live mode; "unavailable" is one of the statuses that blocks reports as
    // blocking.
    if (!input.official_source_available) {
        return result("unavailable", "TLC_OFFICIAL_SOURCE_UNAVAILABLE",
                      "The official TLC source is unavailable. Try the check again later.");
    }
    // An empty base number reads "unknown" in the message, but verified stores it as it was given.
    Preflight passed = result(
        "eligible", "TLC_ELIGIBLE",
        fmt::format("Officially eligible: {} with plate {} (base {}).", standing.official_name,
                    plate, car.base_number.empty() ? "unknown" : car.base_number));
    passed.verified = json{{"status", "eligible"},
                           {"driverTlcLicenseNumber", licence},
                           {"officialDriverName", standing.official_name},
                           {"vehicleId", vehicle_id},
                           {"vehiclePlate", plate},
                           {"baseNumber", car.base_number},
                           {"baseName", car.base_name}};
    return passed;
}

}  // namespace lc::api::dispatch
