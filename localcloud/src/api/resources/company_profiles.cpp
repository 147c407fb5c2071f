// POST company-profiles/create and POST company-profiles/update. A profile carries members
// only the server grants (its owner, a TLC base claim, the commercial partner standing): they
// are never taken from the request and survive every update.
#include <fmt/format.h>

#include <cmath>

#include "api/resources/resources.hpp"
#include "api/resources/tenant_documents.hpp"
#include "services.hpp"
#include "try.hpp"

namespace lc::api::resources {

namespace {

// Members only the server sets: profile_member strips them from every request, and update_profile
// copies them from the stored document.
const std::vector<std::string_view> server_owned_members = {"ownerUserId", "tlcBaseClaim",
                                                            "commercialPartner"};

// Only name and timeZone are type-checked; any other member is stored as sent, minus `id` and the
// server-owned members.
tl::expected<nlohmann::json, ApiError> profile_member(const nlohmann::json& body) {
    auto profile = TRY(required_object(body, "companyProfile"));
    auto name = optional_string(profile, "name");
    if (!name)
        return tl::unexpected(
            bad_request(fmt::format("In \"companyProfile\": {}", name.error().message)));
    if (auto time_zone = optional_string(profile, "timeZone"); !time_zone) {
        return tl::unexpected(
            bad_request(fmt::format("In \"companyProfile\": {}", time_zone.error().message)));
    }
    auto stripped = without_members(std::move(profile), {"id"});
    for (auto member : server_owned_members) stripped.erase(std::string(member));
    return stripped;
}

std::optional<double> coordinate(const nlohmann::json& point, const char* short_name,
                                 const char* long_name) {
    // The short name is tried before the long one, and non-numbers and non-finite values are
    // skipped: {lat: "x", latitude: 40.7} yields 40.7.
    for (const char* name : {short_name, long_name}) {
        if (auto it = point.find(name); it != point.end() && it->is_number()) {
            double value = it->get<double>();
            if (std::isfinite(value)) return value;
        }
    }
    return std::nullopt;
}

// One ring: a list of points, or {points: list}. Points become {lat, lng}.
tl::expected<nlohmann::json, std::string> ring_of(const nlohmann::json& entry) {
    const nlohmann::json* points = &entry;
    // Accepts either [point, ...] or {points: [...]}; the pointer reads the list in place without
    // copying it.
    if (entry.is_object() && entry.contains("points")) points = &entry.at("points");
    if (!points->is_array())
        return tl::unexpected(std::string("a polygon must be a list of points"));
    nlohmann::json ring = nlohmann::json::array();
    for (const auto& point : *points) {
        auto lat = point.is_object() ? coordinate(point, "lat", "latitude") : std::nullopt;
        auto lng = point.is_object() ? coordinate(point, "lng", "longitude") : std::nullopt;
        // Latitude must lie within ±90 and longitude within ±180 degrees, inclusive; a point
        // missing either coordinate fails.
        if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180) {
            return tl::unexpected(
                fmt::format("{} is not a point {{lat, lng}} in degrees", point.dump()));
        }
        ring.push_back({{"lat", *lat}, {"lng", *lng}});
    }
    // Fewer than three points cannot enclose an area, so a two-point ring is refused.
    if (ring.size() < 3)
        return tl::unexpected(std::string("every polygon needs at least three points"));
    return ring;
}

// The area documents to store: rings as the numbered map {"0": ring, ...} (Firestore holds no
// list directly inside a list), a name and address that fall back to each other, and a
// geometry point.
tl::expected<std::vector<nlohmann::json>, ApiError> areas_member(const nlohmann::json& body) {
    // A missing or null member means no areas, and create_profile then writes only the profile.
    if (!body.contains("areas") || body.at("areas").is_null()) return std::vector<nlohmann::json>{};
    auto list = TRY(required_array(body, "areas"));
    std::vector<nlohmann::json> areas;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto& area = (list)[index];
        auto refuse = [&](const std::string& why) {
            return tl::unexpected(
                bad_request(fmt::format("\"areas\" entry {}: {}", index + 1, why)));
        };
        if (!area.is_object()) return refuse("must be an object");
        // A missing `paths` reads as an empty list, which the empty check below then refuses.
        const nlohmann::json& paths =
            area.contains("paths") ? area.at("paths") : nlohmann::json::array();
        if (!paths.is_array()) return refuse("\"paths\" must be a list of polygons");
        nlohmann::json stored_paths = nlohmann::json::object();
        for (std::size_t ring_index = 0; ring_index < paths.size(); ++ring_index) {
            auto ring = ring_of(paths[ring_index]);
            if (!ring) return refuse(fmt::format("polygon {}: {}", ring_index + 1, ring.error()));
            // Rings are keyed by position: the first polygon is stored under "0", the second under
            // "1".
            stored_paths[std::to_string(ring_index)] = std::move(*ring);
        }
        if (stored_paths.empty()) return refuse("a covered area needs at least one polygon");

        // Both `paths` and `path` are dropped from the request copy, so only the normalized map is
        // stored.
        nlohmann::json stored = without_members(area, {"id", "paths", "path"});
        std::string name = stored.value("name", nlohmann::json()).is_string()
                               ? stored["name"].get<std::string>()
                               : "";
        std::string address = stored.value("formatted_address", nlohmann::json()).is_string()
                                  ? stored["formatted_address"].get<std::string>()
                                  : "";
        const std::string fallback = fmt::format("Covered area {}", index + 1);
        // With name "Depot" and no address, both members become "Depot"; with neither, the second
        // area gets "Covered area 2" for both.
        stored["name"] = !name.empty() ? name : !address.empty() ? address : fallback;
        stored["formatted_address"] = !address.empty() ? address : !name.empty() ? name : fallback;
        const auto& geometry = stored.value("geometry", nlohmann::json());
        // A geometry without finite lat and lng is replaced by the first point of ring "0", which
        // always exists because empty paths and short rings were refused above.
        if (!(geometry.is_object() && coordinate(geometry, "lat", "latitude") &&
              coordinate(geometry, "lng", "longitude"))) {
            stored["geometry"] = stored_paths["0"][0];
        }
        stored["paths"] = std::move(stored_paths);
        areas.push_back(std::move(stored));
    }
    return areas;
}

Reply create_profile(Context& context) {
    TRY(required_string(context.body, "uid"));
    auto profile = TRY(profile_member(context.body));
    auto areas = TRY(areas_member(context.body));
    firestore::Engine& engine = context.services.engine();

    const std::string id = new_document_id();
    const std::string path =
        fmt::format("{}/{}", tenant_collection(context.principal.uid, "company-profiles"), id);
    (profile)["ownerUserId"] = context.principal.uid;
    std::vector<firestore::Write> writes{
        firestore::set_write(path, firestore::plain_to_fields(profile))};
    // The create must not overwrite: if the fresh id is already taken, the commit fails.
    writes.front().precondition.exists = false;
    // Each area becomes its own document with a fresh id under the profile's areas path, in the
    // same batch as the profile, so the profile and its areas are committed together.
    for (const auto& area : areas) {
        writes.push_back(firestore::set_write(fmt::format("{}/areas/{}", path, new_document_id()),
                                              firestore::plain_to_fields(area)));
    }
    TRY(commit(engine, std::move(writes), "save the company profile"));
    return ok({{"id", id}});
}

Reply update_profile(Context& context) {
    TRY(required_string(context.body, "uid"));
    auto id = TRY(document_id_member(context.body, "companyProfileId"));
    // Areas in the request are not read on update; only the profile document is written.
    auto profile = TRY(profile_member(context.body));
    firestore::Engine& engine = context.services.engine();

    const std::string path =
        fmt::format("{}/{}", tenant_collection(context.principal.uid, "company-profiles"), id);
    const firestore::Document* existing = engine.find(path);
    if (existing == nullptr)
        return tl::unexpected(not_found("This company profile no longer exists"));
    firestore::Fields fields = firestore::plain_to_fields(profile);
    // Each server-owned member the stored profile has is carried over, so tlcBaseClaim and
    // commercialPartner survive even though no request can set them.
    for (auto member : server_owned_members) {
        if (auto kept = existing->fields.find(std::string(member));
            kept != existing->fields.end()) {
            fields[std::string(member)] = *kept;
        }
    }
    // A stored profile that has no owner gets the caller as its owner.
    if (!fields.contains("ownerUserId"))
        fields["ownerUserId"] = firestore::string_value(context.principal.uid);
    TRY(commit(engine, {firestore::set_write(path, std::move(fields))},
               "save the company profile"));
    return ok({{"id", id}});
}

}  // namespace

std::vector<Endpoint> company_profile_endpoints() {
    // Maps each method and route to its handler.
    return {{"POST", "company-profiles/create", create_profile},
            {"POST", "company-profiles/update", update_profile}};
}

}  // namespace lc::api::resources
