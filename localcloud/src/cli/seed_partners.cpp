/*
 * Seeds partner accounts and their links to the demo company. Each entry of the built-in JSON list
 * becomes an auth account with a generated password and a user document; company entries also get
 * a company profile with area subdocuments. All of these are written in one write_documents call.
 * A fixed sequence of partner-network operations, timed back from now, then builds requests in
 * both directions, one rejection and two acceptances. Finally, one incoming request is marked as
 * read. The network steps run only after the account documents exist, and the first failing step
 * ends the seeding with its message.
 */
#include "cli/seed_partners.hpp"

#include <fmt/format.h>

#include <functional>
#include <map>

#include "api/partners/network.hpp"
#include "cli/maintenance.hpp"
#include "try.hpp"

namespace lc::cli {

namespace {

using nlohmann::json;

// Codes hold a 0 or 1, which generated codes never do, so they cannot collide.
const char* const partners_json = R"json([
  {"key": "hudson", "email": "dispatch@hudsonblackcar.example", "displayName": "Hudson Black Car",
   "role": "company-admin", "code": "TV-PRT00001",
   "companyProfile": {"name": "Hudson Black Car", "phones": ["+1 212 555 0141"], "timeZone": "America/New_York",
                      "areas": [{"name": "Manhattan", "formatted_address": "Manhattan, New York, NY, USA"},
                                {"name": "JFK Airport", "formatted_address": "JFK Airport, Queens, NY, USA"}]}},
  {"key": "nadia", "email": "nadia.costa@drivers.example", "displayName": "Nadia Costa", "role": "driver",
   "code": "TV-PRT00002", "complete": true,
   "profile": {"firstName": "Nadia", "lastName": "Costa", "phones": ["+1 917 555 0161"],
               "areas": [{"name": "Queens", "formatted_address": "Queens, NY, USA"}, {"name": "Brooklyn", "formatted_address": "Brooklyn, NY, USA"}]}},
  {"key": "ruben", "email": "ruben.alvarez@dispatch.example", "displayName": "Ruben Alvarez", "role": "dispatcher",
   "code": "TV-PRT00003",
   "profile": {"firstName": "Ruben", "lastName": "Alvarez", "phones": ["+1 646 555 0172"]}},
  {"key": "liberty", "email": "ops@libertylimo.example", "displayName": "Liberty Limousine", "role": "company-admin",
   "code": "TV-PRT00004",
   "companyProfile": {"name": "Liberty Limousine", "phones": ["+1 201 555 0110"], "timeZone": "America/New_York",
                      "areas": [{"name": "Newark Airport", "formatted_address": "Newark, NJ, USA"}]}},
  {"key": "kofi", "email": "kofi.mensah@drivers.example", "displayName": "Kofi Mensah", "role": "driver",
   "code": "TV-PRT00005",
   "profile": {"firstName": "Kofi", "lastName": "Mensah", "phones": ["+1 347 555 0183"],
               "areas": [{"name": "Bronx", "formatted_address": "Bronx, NY, USA"}]}},
  {"key": "empire", "email": "partners@empireexec.example", "displayName": "Empire Executive Cars",
   "role": "company-admin", "code": "TV-PRT00006",
   "companyProfile": {"name": "Empire Executive Cars", "phones": ["+1 718 555 0190", "+1 718 555 0191"],
                      "timeZone": "America/New_York",
                      "areas": [{"name": "LaGuardia Airport", "formatted_address": "LaGuardia Airport, Queens, NY, USA"},
                                {"name": "Midtown", "formatted_address": "Midtown Manhattan, NY, USA"},
                                {"name": "Westchester", "formatted_address": "Westchester County, NY, USA"}]}},
  {"key": "sofia", "email": "sofia.marin@drivers.example", "displayName": "Sofia Marin", "role": "driver",
   "code": "TV-PRT00007", "complete": true,
   "profile": {"firstName": "Sofia", "lastName": "Marin", "phones": ["+1 917 555 0175"],
               "areas": [{"name": "Manhattan", "formatted_address": "Manhattan, NY, USA"}]}},
  {"key": "victor", "email": "victor.hale@drivers.example", "displayName": "Victor Hale", "role": "driver",
   "code": "TV-PRT00008",
   "profile": {"firstName": "Victor", "lastName": "Hale", "phones": ["+1 929 555 0102"],
               "areas": [{"name": "Staten Island", "formatted_address": "Staten Island, NY, USA"}],
               "tlc": {"number": "5809901", "expiration": "2027-08-31"}}},
  {"key": "harbor", "email": "desk@harborshuttle.example", "displayName": "Harbor Shuttle Co", "role": "company-admin",
   "code": "TV-PRT00009",
   "companyProfile": {"name": "Harbor Shuttle Co", "phones": ["+1 914 555 0123"], "timeZone": "America/New_York",
                      "areas": [{"name": "Yonkers", "formatted_address": "Yonkers, NY, USA"}]}}
])json";

// Everything the driver validation checks, so the driver scores 100 %.
json complete_driver_profile(const std::string& first, const std::string& last) {
    // Licence numbers and the plate come from std::hash of the names, bounded into fixed ranges. x
    // % 900000000 + 100000000 always has nine digits, and x % 90000 + 5910000 lies between 5910000
    // and 5999999. The plate's middle always has six digits.
    const std::string slug = fmt::format("{}-{}", first, last);
    return {
        {"general", {{"name", first}, {"lastname", last}}},
        {"vehicles", {"Sedan", "SUV"}},
        {"dmv", {{"number", "D" + std::to_string(std::hash<std::string>{}(slug) % 900000000 + 100000000)},
                 {"expiration", "2029-05-31"},
                 {"driverLicensePicture", slug + "-dmv.jpg"}}},
        {"tlc", {{"number", std::to_string(std::hash<std::string>{}(last) % 90000 + 5910000)},
                 {"expiration", "2027-11-30"},
                 {"driverLicensePicture", slug + "-tlc.pdf"}}},
        {"taxInfo", {{"classification", "Sole proprietor"},
                     {"address", "31-10 Thomson Ave"},
                     {"city", "Long Island City"},
                     {"state", "NY"},
                     {"zip", "11101"}}},
        {"otherLicenses", {{{"name", "Port Authority permit"}, {"number", "PA-" + last}, {"expiration", "2026-12-31"}}}},
        {"fleet",
         {{{"id", slug + "-suv"},
           {"name", "Black Suburban"},
           {"passengers", 6},
           {"luggage", 6},
           {"base", "SUV"},
           {"mainInfo", {{"plate", fmt::format("T{}C", std::hash<std::string>{}(first) % 900000 + 100000)},
                         {"brand", "Chevrolet"},
                         {"carModel", "Suburban"},
                         {"year", 2023},
                         {"color", "Black"}}},
           {"pictures", {slug + "-suv-front.jpg"}}}}},
    };
}

}  // namespace

tl::expected<void, std::string> seed_partners(firestore::Engine& engine, auth::Accounts& accounts,
                                              const std::string& company_uid, std::int64_t now) {
    std::vector<std::pair<std::string, json>> documents;
    std::map<std::string, std::string> uid_by_key;
    // Entries are processed in list order. Every account is created before anything is written, so
    // the documents can carry their uids.
    for (const auto& partner : json::parse(partners_json)) {
        const std::string role = partner.at("role");
        const std::string code = partner.at("code");
        // The role goes into both the role and activeRole claims, next to the partner code.
        auto account =
            TRY(accounts.create(partner.at("email").get<std::string>(), generate_password(),
                                partner.at("displayName").get<std::string>(), true,
                                {{"role", role}, {"activeRole", role}, {"code", code}}));
        // The network steps below look partners up by key through this map.
        uid_by_key[partner.at("key")] = account.uid;
        json fields = account_document(account, role, code, std::nullopt);
        // update merges at the top level only. A profile key replaces the same key from
        // account_document, and for complete drivers the full profile then replaces keys such as
        // "general", "fleet" or "tlc".
        if (partner.contains("profile")) fields.update(partner.at("profile"));
        if (partner.value("complete", false))
            fields.update(complete_driver_profile(partner["profile"].at("firstName"), partner["profile"].at("lastName")));
        documents.emplace_back("users/" + account.uid, fields);
        // Areas are split off the profile and stored as area-1, area-2 and so on, with 1-based
        // names. The profile itself gets ownerUserId so it points back at its owner.
        if (partner.contains("companyProfile")) {
            json profile = partner.at("companyProfile");
            const json areas = profile.at("areas");
            profile.erase("areas");
            profile["ownerUserId"] = account.uid;
            const std::string path = fmt::format("users/{}/company-profiles/main", account.uid);
            documents.emplace_back(path, profile);
            for (std::size_t i = 0; i < areas.size(); ++i)
                documents.emplace_back(fmt::format("{}/areas/area-{}", path, i + 1), areas[i]);
        }
    }
    // Stops before any relationship is made if the accounts' documents could not be written.
    if (auto written = write_documents(engine, documents); !written) return written;

    // The relationships go through the same operations as the company API, so both accounts'
    // documents and the linking notices are what the server itself would write.
    api::partners::Network network(engine, accounts);
    // at() throws std::out_of_range for a key that is not in the list, instead of returning an
    // empty uid.
    const auto& uid = [&](const char* key) -> const std::string& { return uid_by_key.at(key); };
    const std::int64_t hour = 3600;
    // Each send_request takes the sender first, and accept and reject take the receiving side
    // first. The steps must keep their order: a reply needs the request it answers to exist
    // already. Times are seconds before now; one company's request is sent 240 hours back and
    // accepted 10 hours later.
    std::vector<std::function<tl::expected<void, api::ApiError>()>> steps = {
        [&] { return network.send_request(uid("hudson"), company_uid, now - 2 * hour); },
        [&] { return network.send_request(uid("nadia"), company_uid, now - 26 * hour); },
        [&] { return network.send_request(uid("ruben"), company_uid, now - 72 * hour); },
        [&] { return network.reject(company_uid, uid("ruben")); },
        [&] { return network.send_request(company_uid, uid("liberty"), now - 5 * hour); },
        [&] { return network.send_request(company_uid, uid("kofi"), now - 50 * hour); },
        [&] { return network.send_request(uid("empire"), company_uid, now - 240 * hour); },
        [&] { return network.accept(company_uid, uid("empire"), now - 230 * hour); },
        [&] { return network.send_request(company_uid, uid("sofia"), now - 200 * hour); },
        [&] { return network.accept(uid("sofia"), company_uid, now - 190 * hour); },
    };
    for (const auto& step : steps) {
        // Failures in the network API are returned as text with a fixed prefix.
        if (auto done = step(); !done) return tl::unexpected(fmt::format("Partner network: {}", done.error().message));
    }
    // Nadia's request has been looked at; Hudson's is still new.
    auto read = engine.commit({firestore::update_write(
                                  api::partners::relationship_path(company_uid, api::partners::incoming_collection,
                                                                   uid("nadia")),
                                  firestore::plain_to_fields({{"readed", true}}), {firestore::FieldPath{{"readed"}}})},
                              firestore::Caller::server_side());
    // Failure to mark the request as read ends the seeding with the commit's own message.
    if (!read) return tl::unexpected(read.error().message);
    // Reaching here means every account, document and relationship step succeeded.
    return {};
}

}  // namespace lc::cli
