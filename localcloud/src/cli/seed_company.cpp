/*
 * Builds the demo company's whole workspace from embedded seed JSON as an in-memory list of
 * document paths and fields under users/<uid>, then writes that list in batches. seed matches the
 * seed's names and ids against the global vehicle types and job types already in the store,
 * expands "@all" references and fills each kind's default members. It also creates a sign-in
 * account per team member and generates clients, and only then writes. The team is added before
 * company profiles and communities because those read the dispatcher uids and the linked entries
 * by key. seed_company turns any exception from a malformed seed into an error message.
 */
#include "cli/seed_company.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "api/batched_commit.hpp"
#include "cli/maintenance.hpp"
#include "try.hpp"

namespace lc::cli {

// The company seed as JSON text, parsed on each seed call.
extern const char* const company_seed_json;

namespace {

using nlohmann::json;
using Documents = std::vector<std::pair<std::string, json>>;

// Names of the fixed-id global records, read back from the store.
std::map<std::string, json> global_by_name(firestore::Engine& engine, const char* collection) {
    // Keyed by the name's string value; documents whose name is not a string are skipped, and a
    // later document with the same name replaces an earlier one.
    std::map<std::string, json> by_name;
    for (const auto& document : engine.list(collection)) {
        auto name = document.fields.find("name");
        if (name == document.fields.end() || !name->contains("stringValue")) continue;
        // The id comes from the document path, and type is kept only when it is a string.
        json record = {{"id", std::string(firestore::document_id_of(document.path))}};
        if (auto type = document.fields.find("type");
            type != document.fields.end() && type->contains("stringValue")) {
            record["type"] = (*type)["stringValue"];
        }
        by_name[(*name)["stringValue"].get<std::string>()] = record;
    }
    return by_name;
}

// Takes a copy so the seed stays intact; the id is dropped because it becomes the last path
// segment.
json without_id(json record) {
    record.erase("id");
    return record;
}

// Each record must have an id; a missing one throws, which seed_company reports.
json ids_of(const json& list) {
    json ids = json::array();
    for (const auto& record : list) ids.push_back(record.at("id"));
    return ids;
}

// "@all" stands for every record of the list.
json references(const json& value, const json& all) {
    // Any value other than the exact string "@all" is kept as given.
    return value == "@all" ? ids_of(all) : value;
}

// Linear search that returns a reference into list; an unknown id throws out_of_range, which
// seed_company turns into its error.
const json& find_by_id(const json& list, const std::string& id) {
    for (const auto& record : list) {
        if (record.at("id") == id) return record;
    }
    throw std::out_of_range("company.json refers to an unknown id: " + id);
}

// Returns the path of the first geofence with the code.
json ring_of_geofence(const json& geofences, const std::string& code) {
    for (const auto& fence : geofences) {
        if (fence.at("code") == code) return fence.at("path");
    }
    throw std::out_of_range("company.json refers to an unknown geofence: " + code);
}

// A complete rate model (member `rates`) from a vehicle type's price list.
json rate_model(const json& pricing, const json& add_ons, const json& geofences) {
    // quote sets both request-quote members below.
    const bool quote = pricing.value("quote", false);
    json distance = json::array();
    const auto& bands = pricing.at("bands");
    // Each band becomes a rate up to its till value; only the last band is marked remaining, so
    // two bands give false then true.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        distance.push_back(
            {{"rate", bands[i][0]}, {"till", bands[i][1]}, {"remaining", i + 1 == bands.size()}});
    }
    // hourly holds the hourly rate, then the minimum hours.
    const double per_hour = pricing.at("hourly")[0];
    const int minimum_hours = pricing.at("hourly")[1];
    json hourly = json::array();
    // Twelve hour tiers, never billed below the minimum: at 90 an hour with 3 minimum hours, tiers
    // 1 to 3 all cost 270 and tier 4 costs 360.
    for (int upto = 1; upto <= 12; ++upto) {
        hourly.push_back({{"upto", upto},
                          {"minutes", upto * 60},
                          {"price", per_hour * std::max(upto, minimum_hours)}});
    }
    json flat = json::array();
    for (const auto& [code, price] : pricing.at("flat").items()) {
        // Codes read pickup-dropoff, split at the first hyphen; a code without one yields the
        // whole code for both sides, since npos plus one wraps to zero.
        const std::string pickup = code.substr(0, code.find('-'));
        const std::string dropoff = code.substr(code.find('-') + 1);
        // Looks up a fence by code and throws for an unknown one, so a bad seed route is reported.
        auto fence = [&](const std::string& fence_code) -> const json& {
            for (const auto& geofence : geofences) {
                if (geofence.at("code") == fence_code) return geofence;
            }
            throw std::out_of_range("unknown geofence " + fence_code);
        };
        flat.push_back(
            {{"code", code},
             {"name", fmt::format("{} to {}", fence(pickup).at("name").get<std::string>(),
                                  fence(dropoff).at("name").get<std::string>())},
             {"pu", fence(pickup).at("id")},
             {"do", fence(dropoff).at("id")},
             {"price", price}});
    }
    json addons = json::array();
    const auto& enabled = pricing.at("addons");
    // Every company add-on is listed; only ids in the type's addons list are enabled and priced,
    // and the rest carry a null price.
    for (const auto& add_on : add_ons) {
        const bool on = std::find(enabled.begin(), enabled.end(), add_on.at("id")) != enabled.end();
        addons.push_back({{"id", add_on.at("id")},
                          {"name", add_on.at("name")},
                          {"order", add_on.at("order")},
                          {"enabled", on},
                          {"price", on ? add_on.at("price") : json(nullptr)}});
    }
    json extras = json::object();
    for (const auto& [service, price] : pricing.at("extras").items()) {
        // A null extra price marks that service disabled; any other value enables it at that
        // price.
        extras[service] = {{"enabled", !price.is_null()}, {"price", price}};
    }
    // Time and traffic pricing are always null and hourly pricing is always enabled, whatever the
    // seed holds.
    return {{"requestQuoteEnabled", quote},
            {"requestQuoteMode", quote},
            {"distanceUnit", "mi"},
            {"miniumRate", pricing.at("minimum")},
            {"base", {{"price", pricing.at("base")}, {"includedMiles", pricing.at("included")}}},
            {"distance", distance},
            {"hourly", hourly},
            {"hourlyEnabled", true},
            {"flat", flat},
            {"addons", addons},
            {"time", nullptr},
            {"traffic", nullptr},
            {"waitingTime", pricing.at("waiting")},
            {"stop", pricing.at("stop")},
            {"extras", extras}};
}

// The defaults of a kind overlaid with the seeded members (records keep every member a new
// record made in the workspace would have).
json with_defaults(json defaults, const json& record, const std::vector<std::string>& skip = {}) {
    // Seed members overwrite the defaults except names in skip, and defaults the record lacks
    // stay. With defaults {pictures: []} and skip {pricing}, a vehicle type keeps its own members,
    // gains an empty pictures and loses pricing.
    for (const auto& [name, value] : record.items()) {
        if (std::find(skip.begin(), skip.end(), name) == skip.end()) defaults[name] = value;
    }
    return defaults;
}

// Copies of the referenced company profiles, as the workspace stores them for taxes and
// overrides.
json profile_copies(const json& profiles, const json& ids) {
    json copies = json::array();
    // Ids keep their given order; each must name a profile, or find_by_id throws.
    for (const auto& id : ids) {
        const auto& profile = find_by_id(profiles, id);
        copies.push_back({{"id", id},
                          {"name", profile.at("name")},
                          {"displayName", profile.at("displayName")},
                          {"timeZone", profile.at("timeZone")},
                          {"commerce", profile.at("commerce")}});
    }
    return copies;
}

// Keeps letters and digits in lower case and turns each run of other characters into one hyphen,
// with none leading or trailing: "A & B, Inc." becomes "a-b-inc".
std::string slug(std::string text) {
    std::string out;
    for (unsigned char character : text) {
        if (std::isalnum(character))
            out += static_cast<char>(std::tolower(character));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

// Clients are generated from name lists so that lists page: deterministic, every fourth one a
// corporate account with several passengers.
void add_clients(Documents& documents, const std::string& tenant, const json& spec,
                 const json& profiles) {
    const auto& first = spec.at("firstNames");
    const auto& last = spec.at("lastNames");
    const auto& companies = spec.at("companies");
    // count is the number of clients, independent of the name list lengths, which repeat
    // cyclically.
    const int count = spec.at("count");
    // How many times each full email address has been handed out, so repeated names still get
    // distinct addresses.
    std::map<std::string, int> used;
    auto email_for = [&](const std::string& local, const std::string& domain) {
        std::string base = slug(local);
        std::replace(base.begin(), base.end(), '-', '.');
        const int seen = used[base + "@" + domain]++;
        return seen == 0 ? base + "@" + domain : fmt::format("{}{}@{}", base, seen + 1, domain);
    };
    for (int i = 0; i < count; ++i) {
        // Ids are zero-padded to three digits from client-001, so they sort in creation order up
        // to 999.
        const std::string id = fmt::format("client-{:03}", i + 1);
        const std::string first_name = first[i % first.size()];
        // The i / first.size() term shifts the surname each time the first names wrap. With 10 of
        // each, index 3 gets surname 1 and index 13 gets surname 2, so first names meet new
        // surnames on later passes.
        const std::string last_name = last[(i * 7 + i / first.size()) % last.size()];
        // The area code cycles by i % 3 and the last two digits are i % 100, so phone numbers
        // repeat after 300 clients.
        const std::string phone = fmt::format("+1 {} 555 01{:02}",
                                              i % 3 == 0   ? 212
                                              : i % 3 == 1 ? 646
                                                           : 917,
                                              i % 100);
        // Every fifth client (i % 5 == 4) gets the second company profile, and the rest get the
        // first.
        const std::string profile = profiles[i % 5 == 4 ? 1 : 0].at("id");
        const std::string path = fmt::format("{}/clients/{}", tenant, id);
        json passengers = json::array();
        json client;
        // Corporate accounts fall on i = 3, 7, 11 and so on; the company is picked by i / 4, so
        // consecutive corporate clients take consecutive companies.
        if (i % 4 == 3) {
            const std::string company = companies[(i / 4) % companies.size()];
            const std::string domain = slug(company) + ".example";
            client = {{"type", "corporate"},
                      {"firstName", first_name},
                      {"lastName", last_name},
                      {"name", company},
                      {"email", email_for("travel", domain)},
                      {"phone", phone},
                      {"additionalPhone", ""},
                      {"companyProfile", profile}};
            // i is always odd here, so 2 + i % 2 always gives three passengers.
            for (int k = 1; k <= 2 + i % 2; ++k) {
                const std::string pf = first[(i + k * 5) % first.size()];
                const std::string pl = last[(i + k * 3) % last.size()];
                passengers.push_back(
                    {{"email", email_for(pf + "." + pl, domain)},
                     {"firstName", pf},
                     {"lastName", pl},
                     {"phone", fmt::format("+1 212 555 02{:02}", (i * 3 + k) % 100)},
                     {"additionalPhone", ""},
                     {"individual", false},
                     {"checked", false},
                     {"default", false}});
            }
        } else {
            // An individual client is also its own single, default passenger, sharing its email
            // and phone.
            const std::string email = email_for(first_name + "." + last_name, "mail.example");
            client = {{"type", "individual"},  {"firstName", first_name},
                      {"lastName", last_name}, {"name", first_name + " " + last_name},
                      {"email", email},        {"phone", phone},
                      {"additionalPhone", ""}, {"companyProfile", profile}};
            passengers.push_back({{"email", email},
                                  {"firstName", first_name},
                                  {"lastName", last_name},
                                  {"phone", phone},
                                  {"additionalPhone", ""},
                                  {"individual", true},
                                  {"checked", false},
                                  {"default", true}});
        }
        // Each passenger is a document under its client, numbered passenger-1 onward.
        documents.emplace_back(path, client);
        for (std::size_t k = 0; k < passengers.size(); ++k) {
            documents.emplace_back(fmt::format("{}/passengers/passenger-{}", path, k + 1),
                                   passengers[k]);
        }
    }
}

// Drivers and dispatchers: an account each (with its own profile document) and the company's
// linked-users entry. Returns the linked entries by seed key.
tl::expected<std::map<std::string, json>, std::string> add_team(
    Documents& documents, auth::Accounts& accounts, const std::string& company_uid,
    const json& team, const json& fleet, const json& vehicle_types,
    const std::map<std::string, json>& global_vehicle_types) {
    // Linked entries by seed key; a repeated key keeps the last member's entry.
    std::map<std::string, json> linked;
    for (const auto& member : team) {
        const std::string role = member.at("role");
        const std::string display = fmt::format("{} {}", member.at("firstName").get<std::string>(),
                                                member.at("lastName").get<std::string>());
        // Each account gets a fresh code, stored alike in its claims, its account document and its
        // linked entry.
        const std::string code = generate_account_code();
        // A failed account creation returns its error at once; accounts made for earlier members
        // stay, and no document has been written yet.
        auto account =
            TRY(accounts.create(member.at("email").get<std::string>(), generate_password(), display,
                                true, {{"role", role}, {"activeRole", role}, {"code", code}}));
        json vehicles = json::array();
        // Each fleet id resolves to a company vehicle, whose base is a company vehicle-type id,
        // whose own base is the name of a global vehicle type.
        for (const auto& vehicle_id : member.at("fleet")) {
            const auto& vehicle = find_by_id(fleet, vehicle_id);
            const auto& type = find_by_id(vehicle_types, vehicle.at("base"));
            // A partner's own vehicle is typed by the marketplace's vehicle types, the ones
            // communities choose from; the company's type stays in `vehicleType`.
            auto global = global_vehicle_types.find(type.at("base").get<std::string>());
            // When no global type carries that name, base falls back to the vehicle's company type
            // id.
            vehicles.push_back(
                {{"id", vehicle_id},
                 {"name", vehicle.at("name")},
                 {"base", global == global_vehicle_types.end() ? vehicle.at("base")
                                                               : global->second.at("id")},
                 {"vehicleType",
                  {{"id", type.at("id")}, {"name", type.at("type")}, {"type", type.at("type")}}},
                 {"mainInfo",
                  {{"brand", vehicle.at("brand")},
                   {"carModel", vehicle.at("carModel")},
                   {"year", vehicle.at("year")},
                   {"plate", vehicle.at("plate")},
                   {"color", vehicle.at("color")}}}});
        }
        json areas = json::array();
        for (const auto& area : member.at("areas"))
            areas.push_back({{"name", area}, {"formatted_address", area}});
        json profile = {{"firstName", member.at("firstName")},
                        {"lastName", member.at("lastName")},
                        {"phones", {member.at("phone")}},
                        {"fleet", vehicles},
                        {"areas", areas}};
        if (member.contains("validationPercent"))
            profile["validationPercent"] = member.at("validationPercent");
        // The TLC driver licence, in both forms the workspace's checks read.
        if (member.contains("tlcNumber")) {
            profile["tlcNumber"] = member.at("tlcNumber");
            profile["tlc"] = {{"number", member.at("tlcNumber")}};
        }

        // The profile is merged over the account fields, so it wins on any member both have.
        json account_fields = account_document(account, role, code, company_uid);
        account_fields.update(profile);
        documents.emplace_back("users/" + account.uid, account_fields);

        // The linked entry is the profile plus identity, code, role and a linkedAt marker;
        // communities also copy it as a member.
        json entry = profile;
        entry.update({{"uid", account.uid},
                      {"email", account.email},
                      {"displayName", display},
                      {"name", display},
                      {"code", code},
                      {"role", role},
                      {"linkedAt", {{"$timestamp", "now"}}}});
        documents.emplace_back(fmt::format("users/{}/linked-users/{}", company_uid, account.uid),
                               entry);
        linked[member.at("key").get<std::string>()] = entry;
    }
    return linked;
}

// Hands every write to the batching committer, stops at the first failure, then flushes; both
// errors carry the same prefix.
tl::expected<void, std::string> write_in_batches(firestore::Engine& engine,
                                                 const Documents& documents) {
    api::BatchedCommitter batches(engine);
    for (auto& write : document_writes(documents)) {
        if (auto written = batches.add(std::move(write)); !written)
            return tl::unexpected("Unable to write the documents: " + written.error());
    }
    if (auto written = batches.flush(); !written)
        return tl::unexpected("Unable to write the documents: " + written.error());
    return {};
}

tl::expected<void, std::string> seed(firestore::Engine& engine, auth::Accounts& accounts,
                                     const std::string& uid) {
    // A parse error throws, which seed_company reports as inconsistent data.
    const json company = json::parse(company_seed_json);
    const std::string tenant = "users/" + uid;
    // Global records are read first because vehicle types, team vehicles and communities map
    // company types to them by name.
    const auto global_vehicle_types = global_by_name(engine, "vehicle-types");
    const auto job_types = global_by_name(engine, "job-types");
    const auto& geofences = company.at("geofences");
    const auto& add_ons = company.at("addOns");
    const auto& vehicle_types = company.at("vehicleTypes");
    const auto& fleet = company.at("fleet");
    const auto& service_types = company.at("serviceTypes");
    const auto& profiles = company.at("companyProfiles");
    Documents documents;
    // Stores a record at tenant/collection/id with the id removed from its fields.
    auto add = [&](const std::string& collection, const json& record) {
        documents.emplace_back(
            fmt::format("{}/{}/{}", tenant, collection, record.at("id").get<std::string>()),
            without_id(record));
    };

    for (const auto& fence : geofences) add("geofences", fence);
    // An add-on stores only its id, name and order; prices live in each vehicle type's rate model.
    for (const auto& add_on : add_ons)
        add("add-ons",
            {{"id", add_on.at("id")}, {"name", add_on.at("name")}, {"order", add_on.at("order")}});
    for (const auto& type : vehicle_types) {
        // pricing is skipped because rates replaces it; name comes from the seed's type, and base
        // becomes the matching global id, or null without a match.
        json record = with_defaults({{"pictures", json::array()}}, type, {"pricing"});
        record["name"] = type.at("type");
        auto base = global_vehicle_types.find(type.at("base").get<std::string>());
        record["base"] = base == global_vehicle_types.end() ? json(nullptr) : base->second.at("id");
        record["rates"] = rate_model(type.at("pricing"), add_ons, geofences);
        add("vehicle-types", record);
    }
    // Indexed so that order runs from 1 in seed order.
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        const auto& vehicle = fleet[i];
        const auto& type = find_by_id(vehicle_types, vehicle.at("base"));
        json documents_of = json::object();
        // The same five document slots for every vehicle, all expiring on its exp date; a plate of
        // T123 gives dmv-T123.pdf for the dmv slot.
        for (const char* key : {"fh1", "registration", "tlc", "dmv", "liability"}) {
            documents_of[key] = {
                {"expiration", vehicle.at("exp")},
                {"fileName", fmt::format("{}-{}.pdf", key, vehicle.at("plate").get<std::string>())},
                {"pdf", true},
                {"image", false},
                {"storage", nullptr}};
        }
        add("fleet", {{"id", vehicle.at("id")},
                      {"name", vehicle.at("name")},
                      {"description", fmt::format("{} {} {}", vehicle.at("year").get<int>(),
                                                  vehicle.at("brand").get<std::string>(),
                                                  vehicle.at("carModel").get<std::string>())},
                      {"base", vehicle.at("base")},
                      {"passengers", type.at("passengers")},
                      {"luggage", type.at("luggage")},
                      {"visible", true},
                      {"mainInfo",
                       {{"plate", vehicle.at("plate")},
                        {"brand", vehicle.at("brand")},
                        {"carModel", vehicle.at("carModel")},
                        {"year", vehicle.at("year")},
                        {"color", vehicle.at("color")}}},
                      {"pictures", json::array()},
                      {"documents", documents_of},
                      {"otherLicenses", json::array()},
                      {"order", i + 1}});
    }
    for (const auto& service : service_types) {
        // An unknown job type name leaves jobType and type as empty strings rather than failing.
        const auto job = job_types.find(service.at("jobType").get<std::string>());
        json record = with_defaults(
            {{"hourlyMinHours", nullptr},
             {"taxSettings", {{"saleTax", true}, {"creditCardFee", true}, {"taxes", true}}}},
            service);
        record["jobType"] = job == job_types.end() ? json("") : job->second.at("id");
        record["type"] = job == job_types.end() ? json("") : job->second.value("type", json(""));
        // A vehicleType of "@all" expands to the ids of every company vehicle type.
        record["vehicleType"] = references(service.at("vehicleType"), vehicle_types);
        add("service-types", record);
    }
    // Shared defaults for records that can be limited to a fence, all off unless the seed sets
    // them.
    const json fence_defaults = {
        {"fence", nullptr}, {"geofenceType", nullptr}, {"geofenced", false}, {"enabled", false}};
    for (const auto& tax : company.at("taxes")) {
        // The ids in profiles become full profile copies, and the first copy is also the record's
        // single companyProfile.
        json record = with_defaults(fence_defaults, tax, {"profiles"});
        record["companyProfiles"] = profile_copies(profiles, tax.at("profiles"));
        record["companyProfile"] = record["companyProfiles"][0];
        add("taxes", record);
    }
    for (const auto& bonus : company.at("bonuses")) {
        // Layers the fence defaults, then the date and type defaults, then the seed's own members.
        add("bonuses",
            with_defaults(with_defaults(fence_defaults, {{"startDatetime", nullptr},
                                                         {"endDatetime", nullptr},
                                                         {"vehicleTypes", json::array()},
                                                         {"serviceTypes", json::array()}}),
                          bonus));
    }
    for (const auto& change : company.at("overrides")) {
        json record =
            with_defaults(with_defaults(fence_defaults, {{"startDatetime", nullptr},
                                                         {"endDatetime", nullptr},
                                                         {"startTime", nullptr},
                                                         {"endTime", nullptr},
                                                         {"convertedStartDateTime", nullptr},
                                                         {"convertedEndDateTime", nullptr},
                                                         {"repeatEvery", json::array()},
                                                         {"vehicleTypes", json::array()},
                                                         {"serviceTypes", json::array()}}),
                          change, {"profiles"});
        record["companyProfiles"] = profile_copies(profiles, change.at("profiles"));
        record["companyProfile"] = record["companyProfiles"][0];
        add("overrides", record);
    }
    for (const auto& merchant : company.at("merchantAccounts")) {
        // Only the markers of a key: the demo holds no secret keys at all.
        json record =
            with_defaults({{"credentials",
                            {{"username", ""}, {"password", ""}, {"partner", ""}, {"vendor", ""}}}},
                          merchant, {"last4"});
        // When last4 is present the record gets hasSecret and the last four, both as secretLast4
        // and inside secretMetadata; last4 itself is left out of the copy.
        if (merchant.contains("last4")) {
            record.update({{"hasSecret", true},
                           {"secretLast4", merchant.at("last4")},
                           {"secretMetadata", {{"last4", merchant.at("last4")}}}});
        }
        add("merchant-accounts", record);
    }

    // The team comes before profiles and communities, which need its dispatcher uids and its
    // linked entries by key.
    auto linked = TRY(add_team(documents, accounts, uid, company.at("team"), fleet, vehicle_types,
                               global_vehicle_types));
    // The demo driver account of the reference seed joins the team too.
    if (auto driver = accounts.find_by_email("driver@tovra.local"); driver && *driver) {
        const auto& claims = (*driver)->custom_claims;
        documents.emplace_back(fmt::format("{}/linked-users/{}", tenant, (*driver)->uid),
                               json{{"uid", (*driver)->uid},
                                    {"email", (*driver)->email},
                                    {"displayName", (*driver)->display_name},
                                    {"name", (*driver)->display_name},
                                    {"code", claims.value("code", "")},
                                    {"role", "driver"},
                                    {"phones", json::array()},
                                    {"fleet", json::array()},
                                    {"areas", json::array()},
                                    {"linkedAt", {{"$timestamp", "now"}}}});
    }
    json dispatcher_uids = json::array();
    // The map is ordered by seed key, so dispatcher uids follow the keys' order.
    for (const auto& [key, entry] : linked) {
        if (entry.at("role") == "dispatcher") dispatcher_uids.push_back(entry.at("uid"));
    }

    // areas is removed from the profile document and written as its areas subcollection, numbered
    // area-1 onward.
    for (const auto& profile : profiles) {
        json record = without_id(profile);
        record.erase("areas");
        record["serviceTypes"] = references(profile.at("serviceTypes"), service_types);
        record["vehicleTypes"] = references(profile.at("vehicleTypes"), vehicle_types);
        record["dispatchers"] = dispatcher_uids;
        record["ownerUserId"] = uid;
        const std::string path =
            fmt::format("{}/company-profiles/{}", tenant, profile.at("id").get<std::string>());
        documents.emplace_back(path, record);
        int number = 0;
        for (const auto& area : profile.at("areas")) {
            json paths = json::object();
            // An area is either a list of geofence codes, each ring taking the next key "0", "1"
            // and so on, or its own [lat, lng] points forming ring "0".
            if (area.contains("rings")) {
                for (const auto& code : area.at("rings")) {
                    // paths.size() is read before the member is added, so the first ring gets key
                    // "0".
                    paths[std::to_string(paths.size())] = ring_of_geofence(geofences, code);
                }
            } else {
                json ring = json::array();
                for (const auto& point : area.at("points"))
                    ring.push_back({{"lat", point[0]}, {"lng", point[1]}});
                paths["0"] = ring;
            }
            // geometry is the first point of ring "0".
            documents.emplace_back(fmt::format("{}/areas/area-{}", path, ++number),
                                   json{{"name", area.at("name")},
                                        {"formatted_address", area.at("formatted_address")},
                                        {"reference", area.at("reference")},
                                        {"geometry", paths["0"][0]},
                                        {"paths", paths}});
        }
    }
    for (const auto& community : company.at("communities")) {
        // members becomes the group subcollection instead of a field, and dispatchers starts
        // empty.
        json record = without_id(community);
        record.erase("members");
        record["dispatchers"] = json::array();
        // Communities choose among the marketplace's vehicle types.
        json types = json::array();
        // Company type ids map to the global ids of their base names without duplicates, and types
        // with no global match are dropped; two company types on one global base give one id.
        for (const auto& type_id : community.at("vehicleType")) {
            const auto& type = find_by_id(vehicle_types, type_id);
            auto global = global_vehicle_types.find(type.at("base").get<std::string>());
            if (global != global_vehicle_types.end() &&
                std::find(types.begin(), types.end(), global->second.at("id")) == types.end())
                types.push_back(global->second.at("id"));
        }
        record["vehicleType"] = types;
        const std::string path =
            fmt::format("{}/communities/{}", tenant, community.at("id").get<std::string>());
        documents.emplace_back(path, record);
        // Each member key must be a team key; an unknown one throws out_of_range from linked.at.
        for (const auto& key : community.at("members")) {
            documents.emplace_back(fmt::format("{}/group/member-{}", path, key.get<std::string>()),
                                   linked.at(key.get<std::string>()));
        }
    }
    // Clients are added last, and the whole list is then written.
    add_clients(documents, tenant, company.at("clients"), profiles);
    return write_in_batches(engine, documents);
}

}  // namespace

tl::expected<void, std::string> seed_company(firestore::Engine& engine, auth::Accounts& accounts,
                                             const std::string& company_uid) {
    // Exceptions from the JSON library and find_by_id are caught here; errors returned as values
    // pass through unchanged.
    try {
        return seed(engine, accounts, company_uid);
    } catch (const std::exception& failure) {
        // Only a mistake in seed/company.json gets here.
        return tl::unexpected(
            fmt::format("The demo company's data is inconsistent: {}", failure.what()));
    }
}

}  // namespace lc::cli
