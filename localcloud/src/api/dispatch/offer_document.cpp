/*
 * Builds the offer record written for one recipient and the lighter copy of it that the
 * reservation embeds. offer_document takes identity from the recipient's linked-user entry, fills
 * both spellings of the last name and both phone forms, opens a one-entry timeline and resolves
 * the requested vehicle through chosen_vehicle. offer_summary then keeps a fixed subset of those
 * members, and display_name supplies the name used both in the offer and in its auth block.
 */
#include "api/dispatch/offer_document.hpp"

#include "api/dispatch/tlc_checks.hpp"
#include "api/reservations/record_rules.hpp"

namespace lc::api::dispatch {

namespace r = reservations;
using nlohmann::json;

std::string display_name(const json& person) {
    for (const char* member : {"displayName", "companyName"}) {
        if (auto text = r::text_member(person, member); !text.empty()) return text;
    }
    std::string first = r::text_member(person, "firstName");
    if (first.empty()) first = r::text_member(person, "name");
    std::string last = r::text_member(person, "lastName");
    if (last.empty()) last = r::text_member(person, "lastname");
    // The parts are joined with a space before trimming, so two empty parts give " ", which trims
    // to nothing and lets the e-mail and code still be tried; firstName falls back to name and
    // lastName to lastname.
    if (auto both = r::trimmed(first + " " + last); !both.empty()) return both;
    for (const char* member : {"email", "code"}) {
        if (auto text = r::text_member(person, member); !text.empty()) return text;
    }
    return "Unnamed driver";
}

// An offer document for a linked recipient; the server's own record of the user decides who
// it is, the workspace's card only which vehicle was chosen.
json offer_document(const json& recipient, const json& vehicle_choice, const json& company_profile,
                    const std::string& status, double amount, const std::string& comment,
                    const json& actor, std::int64_t now) {
    const std::string uid = r::text_member(recipient, "uid");
    // A missing or empty role becomes "driver", and that one value goes into both the role member
    // and the auth claims.
    const std::string role = r::text_member(recipient, "role").empty()
                                 ? std::string("driver")
                                 : r::text_member(recipient, "role");
    std::string first = r::text_member(recipient, "firstName");
    std::string last = r::text_member(recipient, "lastName");
    const std::string name = display_name(recipient);
    // Missing name parts are cut from the display name at its first space: "Ana Maria Diaz" gives
    // first "Ana" and last "Maria Diaz", while a name with no space fills only the first name.
    if (first.empty()) first = name.substr(0, name.find(' '));
    if (last.empty() && name.find(' ') != std::string::npos) last = name.substr(name.find(' ') + 1);
    // A phones member that is not an array is dropped; if the list is then empty, a non-empty
    // single phone becomes its one entry, and phone mirrors the first entry or is empty.
    json phones = recipient.value("phones", json::array());
    if (!phones.is_array()) phones = json::array();
    if (phones.empty() && !r::text_member(recipient, "phone").empty())
        phones.push_back(recipient["phone"]);
    json offer = {
        {"id", uid},
        {"uid", uid},
        {"userUid", uid},
        {"email", r::text_member(recipient, "email")},
        {"code", r::text_member(recipient, "code")},
        {"role", role},
        {"subrole", recipient.value("subrole", json("owner-operator"))},
        {"displayName", name},
        {"name", first},
        {"firstName", first},
        {"lastname", last},
        {"lastName", last},
        {"phones", phones},
        {"phone", phones.empty() ? json("") : phones.front()},
        {"fleet", recipient.value("fleet", json::array())},
        {"areas", recipient.value("areas", json::array())},
        {"auth",
         {{"uid", uid},
          {"email", r::text_member(recipient, "email")},
          {"displayName", name},
          {"customClaims", {{"code", r::text_member(recipient, "code")}, {"role", role}}}}},
        {"status", status},
        {"driverAmount", amount},
        {"offerComment", comment},
        {"timeline",
         json::array({{{"status", status}, {"userInCharge", actor}, {"timestamp", now}}})},
        {"timestamp", now},
        {"selected", false}};
    for (const char* member : {"tlc", "tlcNumber"}) {
        if (recipient.contains(member)) offer[member] = recipient[member];
    }
    auto vehicle = chosen_vehicle(recipient, vehicle_choice);
    // When no fleet entry matches, an empty string is stored, not null.
    offer["requestedVehicle"] = vehicle ? *vehicle : json("");
    if (company_profile.is_object()) {
        offer["companyProfile"] = {{"id", company_profile.value("id", json())},
                                   {"name", company_profile.value("name", json())}};
    }
    return offer;
}

json offer_summary(const json& offer) {
    json summary = json::object();
    for (const char* member : {"id",           "uid",          "userUid",          "code",
                               "email",        "role",         "subrole",          "displayName",
                               "name",         "firstName",    "lastName",         "lastname",
                               "phone",        "phones",       "status",           "driverStatus",
                               "driverAmount", "offerComment", "requestedVehicle", "timestamp",
                               "selected"}) {
        // Only members the offer has are copied, so absent ones stay absent rather than becoming
        // null.
        if (auto it = offer.find(member); it != offer.end()) summary[member] = *it;
    }
    return summary;
}

}  // namespace lc::api::dispatch
