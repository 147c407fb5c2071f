/*
 * Defines the company API handlers for the profile deletion preflight, the deletion, the
 * terms-address check, and the flush of partner copies. The deletion handlers check body members
 * and then call the deletion functions with the caller's uid. The flush builds one payload of
 * profiles and, when there is one, fleet. It writes that payload under a field mask into each
 * linked partner's existing relationship document.
 */
#include "api/profiles/endpoints.hpp"

#include <fmt/format.h>

#include "api/batched_commit.hpp"
#include "api/partners/network.hpp"
#include "api/profiles/deletion.hpp"
#include "api/profiles/terms_url.hpp"
#include "api/resources/tenant_documents.hpp"
#include "auth/accounts.hpp"
#include "services.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::profiles {

namespace {

using nlohmann::json;

// The vehicle members a partner's copy shows; the vehicle's documents and licences stay private.
const std::vector<std::string_view> shared_vehicle_members = {
    "name", "description", "base", "passengers", "luggage", "visible", "mainInfo", "pictures"};

Reply preflight(Context& context) {
    // The body's uid must be present as a string, but its value is not used. Every read below uses
    // context.principal.uid.
    TRY(required_string(context.body, "uid"));
    // Ids that are not valid document ids, such as "a/b", are refused with 400 here, before any
    // lookup.
    auto id = TRY(resources::document_id_member(context.body, "companyProfileId"));
    firestore::Engine& engine = context.services.engine();
    auto answer = TRY(deletion_preflight(engine, context.principal.uid, id));
    return ok(answer);
}

Reply remove(Context& context) {
    TRY(required_string(context.body, "uid"));
    auto id = TRY(resources::document_id_member(context.body, "companyProfileId"));
    // A missing or non-string confirmationName gets this specific message instead of the generic
    // required-member error.
    auto name = required_string(context.body, "confirmationName");
    if (!name) {
        return tl::unexpected(
            bad_request("Type the company profile name to confirm permanent deletion."));
    }
    firestore::Engine& engine = context.services.engine();
    auto answer = TRY(delete_profile(engine, context.principal.uid, id, *name));
    return ok(answer);
}

Reply check_terms_url(Context& context) {
    auto url = TRY(required_string(context.body, "url"));
    // The address is trimmed before the check, and the checker's error text is appended to the 400
    // message.
    auto status = terms_url_status(trimmed(url));
    if (!status) {
        return tl::unexpected(bad_request(
            fmt::format("\"url\" must be an absolute http or https address: {}.", status.error())));
    }
    return ok({{"status", *status}});
}

// The company's vehicles as partners see them; nullopt when the company keeps no fleet.
std::optional<json> shared_fleet(const firestore::Engine& engine, std::string_view uid) {
    json fleet = json::array();
    for (const auto& document : engine.list(resources::tenant_collection(uid, "fleet"))) {
        const json vehicle = resources::plain_of_fields(document.fields);
        // Each vehicle copy has its document id plus only the members in shared_vehicle_members.
        // Members absent from the vehicle are left out rather than set to null.
        json copy = {{"id", std::string(firestore::document_id_of(document.path))}};
        for (auto member : shared_vehicle_members) {
            if (auto it = vehicle.find(member); it != vehicle.end())
                copy[std::string(member)] = *it;
        }
        fleet.push_back(std::move(copy));
    }
    // The company fleet collection takes precedence. The user document's fleet is read only when
    // that collection yields no vehicles.
    if (!fleet.empty()) return fleet;
    // Drivers keep their vehicles on their own profile document.
    if (auto own = engine.get(fmt::format("users/{}", uid))) {
        json profile = resources::plain_of_fields(own->fields);
        // The user document's fleet array is returned as stored.
        if (auto it = profile.find("fleet"); it != profile.end() && it->is_array()) return *it;
    }
    // When this returns nullopt, the flush leaves "fleet" out of the mask, so partners' stored
    // fleet copies stay as they are.
    return std::nullopt;
}

}  // namespace

Reply flush_partner_copies(Context& context) {
    firestore::Engine& engine = context.services.engine();
    auto accounts =
        auth::Accounts::open(context.services.database, nullptr, context.services.project_id);
    if (!accounts) {
        return tl::unexpected(
            server_failure("Unable to open the account directory", accounts.error()));
    }
    const std::string& uid = context.principal.uid;
    partners::Network network(engine, *accounts);
    // Profiles are always written, even when the list is empty.
    json copies = {{"profiles", network.company_profiles(uid)}};
    // The mask limits each update to profiles and, when present, fleet, so the partner document's
    // other members, such as readed, are kept.
    std::vector<firestore::FieldPath> mask{firestore::FieldPath{{"profiles"}}};
    if (auto fleet = shared_fleet(engine, uid)) {
        copies["fleet"] = std::move(*fleet);
        mask.push_back(firestore::FieldPath{{"fleet"}});
    }

    // Each copy stands alone, so batches need not be atomic together.
    BatchedCommitter committer(engine);
    for (const auto& link :
         engine.list(resources::tenant_collection(uid, partners::linked_collection))) {
        std::string partner = text_member(resources::plain_of_fields(link.fields), "uid");
        // The partner uid is taken from the link's uid member and falls back to the link
        // document's id when that member is blank.
        if (partner.empty()) partner = std::string(firestore::document_id_of(link.path));
        const std::string copy_path =
            partners::relationship_path(partner, partners::linked_collection, uid);
        // Links whose partner id is not a valid document id, and partners without a copy of the
        // relationship, are skipped, so no document is created for them.
        if (!resources::is_document_id(partner) || engine.find(copy_path) == nullptr) continue;
        auto write = firestore::update_write(copy_path, firestore::plain_to_fields(copies), mask);
        // The exists precondition makes the commit fail, rather than create a document, if the
        // copy is deleted between the check above and the commit.
        write.precondition.exists = true;
        if (auto queued = committer.add(std::move(write)); !queued)
            return tl::unexpected(
                server_failure("Unable to refresh the partner copies", queued.error()));
    }
    // This commits whatever writes are still queued after the loop.
    if (auto done = committer.flush(); !done)
        return tl::unexpected(server_failure("Unable to refresh the partner copies", done.error()));
    return ok(json::object());
}

std::vector<Endpoint> endpoints() {
    return {{"POST", "company-profiles/delete-preflight", preflight},
            {"POST", "company-profiles/delete", remove},
            {"POST", "widget/terms-url/check", check_terms_url}};
}

}  // namespace lc::api::profiles
