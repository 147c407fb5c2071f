/*
 * Adds demo activity for one company on top of its seeded reservations and linked users, and
 * commits it all in one engine commit. Three builders append to one shared list of writes. The
 * first marks the nearest upcoming assigned trip as under way and places that trip's driver near
 * its pickup. The second adds notifications spread back in time, some marked read or dismissed.
 * The third stores file bytes in the object store and queues their docs library entries. Nothing
 * reaches the documents until seed_activity commits the list, so the builders read only data that
 * existed before this call.
 */
#include "cli/seed_activity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "api/activity/notifications.hpp"
#include "api/drivers/live_locations.hpp"
#include "api/reservations/record_rules.hpp"
#include "api/reservations/tenant_data.hpp"
#include "firestore/value.hpp"
#include "storage/objects.hpp"
#include "try.hpp"

namespace lc::cli {

namespace {

using nlohmann::json;
namespace r = api::reservations;
namespace drivers = api::drivers;
namespace activity = api::activity;

// One minute in milliseconds, the unit of now_millis and of every position and notification time
// here.
constexpr std::int64_t minute = 60'000;

// A fixed map point; address is left empty when the point comes from a reservation's pickup.
struct Spot {
    double lat;
    double lng;
    const char* address;
};

// Close enough in Midtown that the first four cluster at city zoom.
constexpr std::array<Spot, 6> spots = {{
    {40.7580, -73.9855, "Times Square, New York, NY"},
    {40.7527, -73.9772, "Grand Central Terminal, New York, NY"},
    {40.7614, -73.9776, "Rockefeller Center, New York, NY"},
    {40.7484, -73.9857, "Empire State Building, New York, NY"},
    {40.6782, -73.9442, "Crown Heights, Brooklyn, NY"},
    {40.7282, -73.7949, "Fresh Meadows, Queens, NY"},
}};

// The upcoming or current trip nearest to now with an assigned driver goes under way.
std::optional<std::pair<std::string, json>> start_a_trip(firestore::Engine& engine,
                                                         const std::string& company_uid,
                                                         std::int64_t now_seconds,
                                                         std::vector<firestore::Write>& writes) {
    // The trip status id for "On the way"; without it no trip is started, and every driver is
    // placed by list position alone.
    auto under_way = r::status_id(engine, "trip", {"On the way"});
    if (!under_way) return std::nullopt;
    // Best candidate so far, as its distance in seconds from now paired with the reservation.
    std::optional<std::pair<std::int64_t, json>> nearest;
    for (const auto* document : r::reservation_documents(engine, company_uid)) {
        json reservation = r::plain_record(*document);
        // Only reservations whose assignedDriver is an object with a non-empty uid qualify, since
        // that uid is what ties a driver to the trip.
        const auto driver = reservation.find("assignedDriver");
        if (driver == reservation.end() || !driver->is_object() ||
            r::text_member(*driver, "uid").empty())
            continue;
        const auto day = reservation.find("day");
        if (day == reservation.end() || !day->is_number()) continue;
        // Worked example with now at 10,000: a day of 7,000 is dropped as more than an hour past,
        // 9,000 is 1,000 away and 12,500 is 2,500 away, so 9,000 wins. The strict less-than keeps
        // the first of equally near reservations.
        const auto distance = std::llabs(day->get<std::int64_t>() - now_seconds);
        // day is in seconds, so a trip that began up to an hour ago still counts as current.
        if (day->get<std::int64_t>() < now_seconds - 3600) continue;  // past trips are over
        if (!nearest || distance < nearest->first)
            nearest.emplace(distance, std::move(reservation));
    }
    // With no candidate nothing is written, and the caller places every driver by list position.
    if (!nearest) return std::nullopt;
    const json& reservation = nearest->second;
    // An update masked to tripStatus alone, so the reservation's other fields stay as stored; it
    // is queued in the same list and committed with the positions.
    writes.push_back(firestore::update_write(
        r::reservation_path(company_uid, reservation.at("id").get<std::string>()),
        firestore::plain_to_fields({{"tripStatus", *under_way}}), {{{"tripStatus"}}}));
    // Returns the driver's uid and the reservation, whose pickup the caller uses to place that
    // driver.
    return std::pair{r::text_member(reservation.at("assignedDriver"), "uid"), reservation};
}

// The pickup's position, when the record has one.
std::optional<Spot> pickup_spot(const json& reservation) {
    // Reads pu and takes the first of its coordinates, location or geometry members that holds
    // numeric lat and lng; anything else gives no position.
    const auto pickup = reservation.find("pu");
    if (pickup == reservation.end() || !pickup->is_object()) return std::nullopt;
    for (const char* member : {"coordinates", "location", "geometry"}) {
        const auto place = pickup->find(member);
        if (place == pickup->end() || !place->is_object()) continue;
        const auto lat = place->find("lat");
        const auto lng = place->find("lng");
        if (lat != place->end() && lng != place->end() && lat->is_number() && lng->is_number())
            return Spot{lat->get<double>(), lng->get<double>(), ""};
    }
    return std::nullopt;
}

void add_driver_positions(firestore::Engine& engine, const std::string& company_uid,
                          std::int64_t now_millis, std::vector<firestore::Write>& writes) {
    // Only linked users whose role, once lower-cased, is driver get positions, so the role's
    // letter case does not matter.
    std::vector<json> linked;
    for (auto& entry :
         r::load_collection(engine, fmt::format("users/{}/linked-users", company_uid))) {
        if (r::lower_ascii(r::text_member(entry, "role")) == "driver")
            linked.push_back(std::move(entry));
    }
    // Sorting by email fixes which driver lands on which spot, and which are the stale and silent
    // ones, from run to run.
    std::sort(linked.begin(), linked.end(), [](const json& a, const json& b) {
        return r::text_member(a, "email") < r::text_member(b, "email");
    });
    // now_millis is divided by 1000 because reservation days are compared in seconds.
    const auto trip = start_a_trip(engine, company_uid, now_millis / 1000, writes);
    // Counts the drivers given a regular spot; the trip driver and the last two in the list do not
    // advance it.
    std::size_t next_spot = 0;
    for (std::size_t i = 0; i < linked.size(); ++i) {
        const std::string uid = r::text_member(linked[i], "uid");
        if (uid.empty()) continue;
        // The trip driver is checked first, so even at the end of the list they get a position
        // instead of being the silent or stale one.
        if (trip && trip->first == uid) {
            // On the way to the pickup: a little short of it.
            const auto pickup = pickup_spot(trip->second).value_or(spots[0]);
            writes.push_back(drivers::position_write(
                uid, {pickup.lat + 0.012, pickup.lng - 0.009, now_millis - minute, true, ""}));
            continue;
        }
        // Positions go by index. With four drivers and the trip driver at index 0: index 0 is near
        // the pickup, 1 is on spot 0, 2 is stale on the last spot, and 3 gets no write.
        if (i + 1 == linked.size()) continue;  // the last one never shared a position
        if (i + 2 == linked.size()) {          // the one before stopped reporting long ago
            // The last spot is kept for the stale driver, which is why regular drivers stop one
            // short of it.
            const Spot& spot = spots.back();
            writes.push_back(drivers::position_write(
                uid, {spot.lat, spot.lng, now_millis - 95 * minute, true, ""}));
            continue;
        }
        // Regular drivers take spots 0 to 4 in order, and the clamp repeats spot 4 for any beyond
        // that. next_spot has already been incremented when the age is computed, so ages run 1, 2,
        // 0, 1, 2 minutes.
        const Spot& spot = spots[std::min(next_spot++, spots.size() - 2)];
        writes.push_back(drivers::position_write(
            uid,
            {spot.lat, spot.lng, now_millis - static_cast<std::int64_t>(next_spot % 3) * minute,
             true, spot.address}));
    }
}

// Id of the first record in a company collection, or an empty string when the collection has none,
// so a notice can still be built without a target.
std::string first_id(firestore::Engine& engine, const std::string& company_uid,
                     const char* collection) {
    const auto records =
        r::load_collection(engine, fmt::format("users/{}/{}", company_uid, collection));
    return records.empty() ? std::string() : records.front().at("id").get<std::string>();
}

void add_notifications(firestore::Engine& engine, const std::string& company_uid,
                       std::int64_t now_millis, std::vector<firestore::Write>& writes) {
    // Reservation notices point at the first reservation document; with none, the id and number
    // stay empty.
    std::string reservation_id;
    json readable = nullptr;
    if (const auto documents = r::reservation_documents(engine, company_uid); !documents.empty()) {
        const json record = r::plain_record(*documents.front());
        reservation_id = record.at("id");
        readable = record.value("readableId", json());
    }
    // Only an integer readableId becomes the shown number; any other type gives an empty string.
    const std::string number =
        readable.is_number_integer() ? std::to_string(readable.get<std::int64_t>()) : "";
    // One notice with whether it shows as already read or dismissed; aggregate initialisation
    // leaves a flag false when it is omitted.
    struct Seeded {
        activity::Notice notice;
        bool read = false;
        bool dismissed = false;
    };
    // Builds a notice directly from its type, label, message and targets, for kinds that are not
    // reservation or linking events.
    auto record_notice = [](const char* type, const char* label, std::string message,
                            json targets) {
        activity::Notice notice;
        notice.type = type;
        notice.type_label = label;
        notice.message = std::move(message);
        notice.targets = std::move(targets);
        return notice;
    };
    // One notice per kind; list order sets their times, the first being the newest.
    std::vector<Seeded> notices = {
        {activity::reservation_notice(activity::ReservationEvent::Created, reservation_id, number,
                                      "admin@tovra.local")},
        {activity::reservation_notice(activity::ReservationEvent::Updated, reservation_id, number,
                                      "dispatch@tovra.local"),
         true},
        {activity::user_linking_notice(activity::LinkingEvent::RequestReceived,
                                       "north.shore@partners.tovra.local")},
        {activity::user_linking_notice(activity::LinkingEvent::Accepted,
                                       "marcus.bell@drivers.tovra.local"),
         true},
        {record_notice("community-updated", "Community updated",
                       "The Airport specialists community changed.",
                       {{"entityType", "community"},
                        {"communityId", first_id(engine, company_uid, "communities")}})},
        {record_notice(
            "client", "Client added", "A new corporate client was added.",
            {{"entityType", "client"}, {"clientId", first_id(engine, company_uid, "clients")}})},
        {record_notice("offer", "Offer answered", "A driver accepted an offer.",
                       {{"entityType", "offer"}}),
         true},
        {record_notice(
             "addon", "Add-on changed", "The child seat add-on price changed.",
             {{"entityType", "addon"}, {"addonId", first_id(engine, company_uid, "add-ons")}}),
         false, true},
        {record_notice("merchant-account", "Merchant account", "A merchant account was verified.",
                       {{"entityType", "merchant-account"},
                        {"accountId", first_id(engine, company_uid, "merchant-accounts")}})},
        {record_notice(
            "vehicle", "Vehicle documents", "A vehicle's insurance expires soon.",
            {{"entityType", "vehicle"}, {"vehicleId", first_id(engine, company_uid, "fleet")}})},
        {record_notice("tax", "Tax updated", "The NYC congestion surcharge changed.",
                       {{"entityType", "tax"}, {"taxId", first_id(engine, company_uid, "taxes")}}),
         true, true},
        {record_notice("company-profile", "Company profile", "The company profile's hours changed.",
                       {{"entityType", "company-profile"},
                        {"companyProfileId", first_id(engine, company_uid, "company-profiles")}})},
        {record_notice("system", "Platform", "Scheduled maintenance tonight at 2 AM.",
                       json::object()),
         true},
    };
    for (std::size_t i = 0; i < notices.size(); ++i) {
        // Each notice is 47 minutes older than the one before, so index 2 lands 94 minutes before
        // now.
        const auto at = now_millis - static_cast<std::int64_t>(i) * 47 * minute;
        activity::add_notification(writes, company_uid, notices[i].notice, at);
        // Edits the last write in the list, taking it to be the notification add_notification
        // produced for this notice.
        auto& fields = writes.back().fields;
        // Read and dismissed times are five minutes after the notice, stored as a string of
        // milliseconds.
        const auto later = firestore::string_value(std::to_string(at + 5 * minute));
        if (notices[i].read) {
            fields["readed"] = json{{"booleanValue", true}};
            fields["readed_at"] = later;
        }
        if (notices[i].dismissed) {
            fields["dismissed"] = json{{"booleanValue", true}};
            fields["dismissed_at"] = later;
        }
    }
}

// A small picture: the company's colours and a caption.
std::string picture(const std::string& caption, const char* colour) {
    // Fills the colour into the background and the caption into a centred text line over a
    // translucent white band; both go into the markup as given.
    return fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="400" viewBox="0 0 640 400">)"
        R"(<rect width="640" height="400" fill="{}"/><rect x="40" y="260" width="560" height="90" rx="12" fill="#ffffff" opacity="0.85"/>)"
        R"(<text x="320" y="318" font-family="sans-serif" font-size="34" text-anchor="middle" fill="#28313a">{}</text></svg>)",
        colour, caption);
}

// A one-page PDF with a title line, offsets computed so readers need no repair.
std::string pdf(const std::string& title) {
    // The page's content stream: the title in 24-point text at a fixed position, inserted as
    // given.
    const std::string stream = fmt::format("BT /F1 24 Tf 72 720 Td ({}) Tj ET", title);
    // Objects are numbered by their place here starting at 1, and the references such as 2 0 R and
    // the trailer's Root depend on that; reordering them breaks the file.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
        ">> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", stream.size(), stream),
    };
    // Offsets are byte positions in out, so the header counts: it is 9 bytes, so object 1 starts
    // at 9 and is listed as 0000000009.
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    const auto xref = out.size();
    // The cross-reference table holds a free entry for object 0, then one entry per object, each
    // line exactly 20 bytes as the format requires.
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (auto offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
    // startxref gives the byte offset at which the xref keyword begins.
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                       objects.size() + 1, xref);
    return out;
}

tl::expected<void, std::string> add_docs_library(store::Database& database,
                                                 const std::filesystem::path& data_dir,
                                                 const std::string& project,
                                                 const std::string& company_uid,
                                                 std::vector<firestore::Write>& writes) {
    // Opens the object store under the data directory; a failure returns its error before any
    // library write is queued.
    auto objects = TRY(storage::ObjectStore::open(database, data_dir / "objects"));
    const std::string collection = fmt::format("users/{}/docs-library", company_uid);
    // Shared order counter for entry; it is reset after the folders, so files are numbered from 0
    // apart from them.
    int position = 0;
    // Adds the order, converts the plain fields and stamps createdAt and updatedAt with one
    // identical time before queueing a set write.
    auto entry = [&](const std::string& id, json fields) {
        fields["order"] = position++;
        firestore::Fields stored = firestore::plain_to_fields(fields);
        stored["createdAt"] = firestore::timestamp_value({r::now_seconds(), 0});
        stored["updatedAt"] = stored["createdAt"];
        writes.push_back(
            firestore::set_write(fmt::format("{}/{}", collection, id), std::move(stored)));
    };
    auto folder = [&](const std::string& id, const std::string& name, json parent) {
        entry(id, {{"kind", "folder"}, {"name", name}, {"parentId", parent}});
    };
    // Stores the bytes at the same path as the library document, in the bucket named after the
    // project, then queues the entry with its size and storage path; a failed put returns before
    // the entry is queued.
    auto file = [&](const std::string& id, const std::string& name, json parent,
                    const std::string& type,
                    const std::string& bytes) -> tl::expected<void, std::string> {
        const std::string path = fmt::format("{}/{}", collection, id);
        storage::ObjectMetadata metadata;
        metadata.content_type = type;
        auto stored = TRY(objects.put(project + ".appspot.com", path, bytes, metadata));
        entry(id, {{"kind", "file"},
                   {"name", name},
                   {"parentId", parent},
                   {"mimeType", type},
                   {"size", bytes.size()},
                   {"storagePath", path}});
        return {};
    };
    // A null parentId places a folder at the root; Insurance sits inside Policies.
    folder("demo-folder-policies", "Policies", nullptr);
    folder("demo-folder-fleet", "Fleet photos", nullptr);
    folder("demo-folder-insurance", "Insurance", "demo-folder-policies");
    position = 0;
    // All six files are built and stored while the list is constructed, before any result is
    // checked; the loop then returns the first failure.
    for (auto added : {
             file("demo-doc-handbook", "Chauffeur handbook.pdf", "demo-folder-policies",
                  "application/pdf", pdf("Chauffeur handbook")),
             file("demo-doc-rates", "Airport rate sheet.pdf", nullptr, "application/pdf",
                  pdf("Airport rate sheet")),
             file("demo-doc-certificate", "Certificate of insurance.pdf", "demo-folder-insurance",
                  "application/pdf", pdf("Certificate of insurance")),
             file("demo-doc-escalade", "Escalade front.svg", "demo-folder-fleet", "image/svg+xml",
                  picture("Cadillac Escalade", "#3e719f")),
             file("demo-doc-sprinter", "Sprinter interior.svg", "demo-folder-fleet",
                  "image/svg+xml", picture("Mercedes Sprinter", "#147a58")),
             file("demo-doc-logo", "Company logo.svg", nullptr, "image/svg+xml",
                  picture("Tovra Limousine", "#d8aa1d")),
         }) {
        if (!added) return added;
    }
    return {};
}

}  // namespace

// Runs the three builders into one list and commits it in a single call at the end.
tl::expected<void, std::string> seed_activity(store::Database& database, firestore::Engine& engine,
                                              const std::filesystem::path& data_dir,
                                              const std::string& project,
                                              const std::string& company_uid,
                                              std::int64_t now_millis) {
    std::vector<firestore::Write> writes;
    add_driver_positions(engine, company_uid, now_millis, writes);
    add_notifications(engine, company_uid, now_millis, writes);
    // A docs library failure returns before the commit, so none of the queued trip status,
    // positions or notifications are written either.
    if (auto docs = add_docs_library(database, data_dir, project, company_uid, writes); !docs)
        return tl::unexpected("The demo docs library could not be stored: " + docs.error());
    auto committed = engine.commit(std::move(writes), firestore::Caller::server_side());
    if (!committed)
        return tl::unexpected("The demo activity could not be written: " +
                              committed.error().message);
    return {};
}

}  // namespace lc::cli
