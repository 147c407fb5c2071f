/*
 * Builds the fixed set of system tax records and the geofences they refer to, and decides from a
 * company profile whether those records apply. The small helpers read optional members without
 * throwing, so a missing or mistyped part of the profile simply counts as not eligible. Both lists
 * are static arrays built on the first call and returned by reference afterwards. Each fixed fee
 * names its fence by an id that must match one of the fence ids.
 */
#include "pricing/system_taxes.hpp"

#include <string_view>

namespace lc::pricing {

namespace {

using nlohmann::json;

// Only a JSON boolean true counts; a string such as "true", or a missing member, is false.
bool flag(const json& object, std::string_view name) {
    if (!object.is_object()) return false;
    const auto it = object.find(name);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Exact, case-sensitive match against a string member; any other type or a missing member is
// false.
bool text_is(const json& object, std::string_view name, std::string_view expected) {
    if (!object.is_object()) return false;
    const auto it = object.find(name);
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

// Returns a shared null value when the object or the member is missing, so lookups can chain and
// the later checks just see a non-object.
const json& member(const json& object, std::string_view name) {
    static const json absent;
    if (!object.is_object()) return absent;
    const auto it = object.find(name);
    return it == object.end() ? absent : *it;
}

// Each (lat, lng) pair becomes an object with `lat` and `lng`, the shape point_of reads back.
json ring(std::initializer_list<std::pair<double, double>> points) {
    json path = json::array();
    for (const auto& [lat, lng] : points) path.push_back({{"lat", lat}, {"lng", lng}});
    return path;
}

json fence(std::string_view id, std::string_view name, json path) {
    return {{"id", id}, {"name", name}, {"path", std::move(path)}, {"system", true}};
}

// Every fee built here is a non-taxable fixed amount, limited to the fence named by fence_id.
json fixed_fee(std::string_view id, std::string_view name, double value,
               std::string_view fence_id) {
    return {{"id", id},          {"name", name},      {"displayName", name},      {"type", "fixed"},
            {"value", value},    {"taxable", false},  {"systemDefault", true},    {"enabled", true},
            {"geofenced", true}, {"fence", fence_id}, {"geofenceType", "through"}};
}

}  // namespace

// The base claim is tried first. Only when it falls short is the commercial partnership checked,
// and that path also needs a `paymentStatus` of "funded".
bool eligible_for_system_taxes(const json& company_profile) {
    const json& base = member(company_profile, "tlcBaseClaim");
    if (text_is(base, "status", "approved") && flag(base, "dispatchEligible") &&
        flag(base, "dispatchEnabled"))
        return true;
    const json& partner = member(company_profile, "commercialPartner");
    return text_is(partner, "status", "approved") && flag(partner, "dispatchEligible") &&
           flag(partner, "dispatchEnabled") && text_is(partner, "paymentStatus", "funded");
}

// Rough outlines, enough to tell a Manhattan or airport trip from one that stays away.
const json& system_geofences() {
    // The congestion relief ring is the Manhattan ring without its two northernmost points, so it
    // covers a smaller part of the same area. Each airport ring is a four-corner rectangle.
    static const json fences = json::array({
        fence("system:manhattan-below-96th", "Manhattan south of 96th Street",
              ring({{40.7010, -74.0190},
                    {40.7270, -74.0130},
                    {40.7590, -74.0040},
                    {40.7730, -73.9940},
                    {40.7955, -73.9740},
                    {40.7828, -73.9440},
                    {40.7600, -73.9580},
                    {40.7470, -73.9680},
                    {40.7280, -73.9710},
                    {40.7100, -73.9760}})),
        fence("system:congestion-relief-zone", "Congestion relief zone (south of 60th Street)",
              ring({{40.7010, -74.0190},
                    {40.7270, -74.0130},
                    {40.7590, -74.0040},
                    {40.7730, -73.9940},
                    {40.7600, -73.9580},
                    {40.7470, -73.9680},
                    {40.7280, -73.9710},
                    {40.7100, -73.9760}})),
        fence("system:lga", "LaGuardia Airport",
              ring({{40.7640, -73.8900},
                    {40.7850, -73.8900},
                    {40.7850, -73.8550},
                    {40.7640, -73.8550}})),
        fence("system:jfk", "John F. Kennedy International Airport",
              ring({{40.6200, -73.8300},
                    {40.6650, -73.8300},
                    {40.6650, -73.7450},
                    {40.6200, -73.7450}})),
        fence("system:ewr", "Newark Liberty International Airport",
              ring({{40.6700, -74.1950},
                    {40.7100, -74.1950},
                    {40.7100, -74.1550},
                    {40.6700, -74.1550}})),
    });
    return fences;
}

const json& system_tax_records() {
    // The fence ids here are copied exactly from system_geofences, so renaming a fence there means
    // renaming it here too.
    static const json records = json::array({
        fixed_fee("system:nys-congestion-surcharge", "NYS Congestion Surcharge (south of 96th St)",
                  2.75, "system:manhattan-below-96th"),
        fixed_fee("system:mta-crz-surcharge", "MTA CRZ Surcharge", 0.75,
                  "system:congestion-relief-zone"),
        fixed_fee("system:lga-port-authority-fee", "La Guardia Airport Port Authority Fee", 3.50,
                  "system:lga"),
        fixed_fee("system:jfk-port-authority-fee", "JFK Airport Port Authority Fee", 3.50,
                  "system:jfk"),
        fixed_fee("system:ewr-port-authority-fee",
                  "Newark Liberty International Airport Port Authority Fee", 3.50, "system:ewr"),
        // On the subtotal before it, which the rate table shows as its base.
        {{"id", "system:black-car-fund"},
         {"name", "Black Car Fund"},
         {"displayName", "Black Car Fund"},
         {"type", "percentage"},
         {"percentageType", "total"},
         {"value", 2.25},
         {"taxable", false},
         {"systemDefault", true},
         {"enabled", true},
         {"geofenced", false}},
    });
    return records;
}

}  // namespace lc::pricing
