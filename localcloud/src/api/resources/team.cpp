// GET drivers and GET dispatchers: the company's linked users of one role, each enriched with
// the profile its own account keeps (fleet, areas, phones, code), which the linked copy may lack
// or hold in an older state.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "api/resources/resources.hpp"
#include "api/resources/tenant_documents.hpp"
#include "services.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::resources {

namespace {

// The members of the account's own profile that the workspace shows for a team member.
constexpr const char* profile_members[] = {"fleet", "areas",     "phones",  "phone",
                                           "code",  "firstName", "lastName"};

// A "roleToGet" query member is optional but must name this endpoint's role, compared after
// lowercasing, so "Driver" passes on drivers. An "ownerEmail" other than the signed-in address
// answers 403 before any document is read.
Reply list_team(Context& context, std::string_view role) {
    if (auto asked = context.query("roleToGet"); asked && lower_ascii(*asked) != role) {
        return tl::unexpected(bad_request(
            fmt::format("\"roleToGet\" must be \"{}\" here, not \"{}\"", role, *asked)));
    }
    if (auto owner_email = context.query("ownerEmail");
        owner_email && lower_ascii(*owner_email) != lower_ascii(context.principal.email)) {
        return tl::unexpected(
            forbidden("\"ownerEmail\" names another account than the one signed in"));
    }
    firestore::Engine& engine = context.services.engine();

    nlohmann::json users = nlohmann::json::array();
    // Lists every document in the signed-in company's "linked-users" collection and keeps only
    // those whose "role" text, lowercased, equals the endpoint's role.
    for (const auto& document :
         engine.list(tenant_collection(context.principal.uid, "linked-users"))) {
        nlohmann::json user = plain_of_fields(document.fields);
        if (lower_ascii(text_member(user, "role")) != role) continue;
        const std::string document_id(firestore::document_id_of(document.path));
        // A linked copy stored without "id" or "uid" takes its document id for both, so the
        // account lookup below still has a uid to use.
        if (!user.contains("id")) user["id"] = document_id;
        if (!user.contains("uid")) user["uid"] = document_id;
        const std::string uid = text_member(user, "uid");
        // Only a uid that passes is_document_id is read under "users/", so the path always names
        // one direct child. With no such account, the linked copy is returned as stored.
        if (auto account = is_document_id(uid) ? engine.get("users/" + uid) : std::nullopt) {
            const nlohmann::json profile = plain_of_fields(account->fields);
            // The account's profile members replace the linked values whenever they are present
            // and not null, so the account's own fleet, areas, phones and code win over an older
            // linked copy.
            for (const char* member : profile_members) {
                if (auto it = profile.find(member); it != profile.end() && !it->is_null())
                    user[member] = *it;
            }
            // "email" and "displayName" work the other way round: the profile only fills them when
            // the linked text is empty, so a value kept on the link stays.
            for (const char* member : {"email", "displayName"}) {
                if (text_member(user, member).empty() && !text_member(profile, member).empty()) {
                    user[member] = profile[member];
                }
            }
        }
        users.push_back(std::move(user));
    }
    // Sorts by lowercased display name, so "alice" comes before "Bob". Being stable, users with
    // equal or missing names keep their listing order.
    std::stable_sort(users.begin(), users.end(),
                     [](const nlohmann::json& left, const nlohmann::json& right) {
                         return lower_ascii(text_member(left, "displayName")) <
                                lower_ascii(text_member(right, "displayName"));
                     });
    return ok({{"users", std::move(users)}});
}

}  // namespace

// Both routes share list_team and differ only in the lowercase role string they filter and
// validate against.
std::vector<Endpoint> team_endpoints() {
    return {
        {"GET", "drivers", [](Context& context) { return list_team(context, "driver"); }},
        {"GET", "dispatchers", [](Context& context) { return list_team(context, "dispatcher"); }}};
}

}  // namespace lc::api::resources
