/*
 * Works out what deleting a company profile would affect, and then deletes it. deletion_preflight
 * reads the profile and scans the tenant's commercial-partner applications for ones that block. It
 * also scans the tenant's reservations to count those tied to the profile, those handled by the
 * profile's own dispatchers, and the distinct auto-booking requesters. delete_profile reruns that
 * preflight, refuses on blockers or a name mismatch, then queues the area deletes and the profile
 * delete through a BatchedCommitter. Reservations are only read here, never written.
 */
#include "api/profiles/deletion.hpp"

#include <fmt/format.h>

#include <set>
#include <vector>

#include "api/batched_commit.hpp"
#include "api/reports/endpoints.hpp"
#include "api/resources/tenant_documents.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::profiles {

namespace {

using nlohmann::json;

std::string profile_path(std::string_view uid, std::string_view profile_id) {
    return fmt::format("{}/{}", resources::tenant_collection(uid, "company-profiles"), profile_id);
}

// Returns 0 when the member is missing or is not an array. For example, serviceTypes ["s1","s2"]
// gives 2.
std::size_t list_size(const json& profile, std::string_view member) {
    const auto it = profile.find(member);
    return it != profile.end() && it->is_array() ? it->size() : 0;
}

// A reference member holds an id, or an object carrying one.
std::string reference_id(const json& value) {
    // Surrounding whitespace is trimmed. Numbers, null and other types give "", which callers
    // treat as no reference.
    if (value.is_string()) return trimmed(value.get<std::string>());
    if (value.is_object()) return trimmed(text_member(value, "id"));
    return "";
}

bool belongs_to_profile(const json& reservation, std::string_view profile_id) {
    // The top-level id is compared untrimmed, while an embedded companyProfile, as a string or as
    // an object with an id, goes through reference_id and is trimmed.
    if (text_member(reservation, "companyProfileId") == profile_id) return true;
    const auto embedded = reservation.find("companyProfile");
    return embedded != reservation.end() && reference_id(*embedded) == profile_id;
}

// Why an application keeps the profile, or "" when it does not.
std::string application_blocker(const json& application) {
    // Any status other than these three, such as "rejected", leaves the profile deletable.
    const std::string status = text_member(application, "status");
    if (status == "pending_review")
        return "A commercial-partner application for this company profile is under review. "
               "Wait for the review before deleting the profile.";
    if (status == "approved")
        return "This company profile is an approved commercial partner. End the commercial "
               "partnership before deleting the profile.";
    if (status == "resignature_required")
        return "A commercial-partner application for this company profile is waiting for a new "
               "signature. Close the application before deleting the profile.";
    return "";
}

}  // namespace

tl::expected<json, ApiError> deletion_preflight(const firestore::Engine& engine,
                                                std::string_view uid, std::string_view profile_id) {
    const firestore::Document* document = engine.find(profile_path(uid, profile_id));
    // A missing profile ends the preflight with a not-found error before any collection is
    // scanned.
    if (document == nullptr)
        return tl::unexpected(not_found("This company profile no longer exists."));
    const json profile = resources::plain_of_fields(document->fields);

    json blockers = json::array();
    // Every application in the tenant is read and filtered by companyProfileId, so applications
    // for other profiles never block this one.
    for (const auto& stored :
         engine.list(resources::tenant_collection(uid, reports::applications_collection))) {
        const json application = resources::plain_of_fields(stored.fields);
        if (text_member(application, "companyProfileId") != profile_id) continue;
        // Each blocking application adds its own entry, so two blocking applications give two
        // messages.
        if (auto why = application_blocker(application); !why.empty())
            blockers.push_back({{"message", std::move(why)}});
    }

    // The set removes duplicate dispatcher ids and skips blank entries, so ["d1","d2","d1"] counts
    // as 2.
    std::set<std::string> dispatchers;
    if (const auto it = profile.find("dispatchers"); it != profile.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (auto id = reference_id(entry); !id.empty()) dispatchers.insert(std::move(id));
        }
    }
    std::size_t owner_reservations = 0, dispatcher_reservations = 0;
    std::set<std::string> auto_bookers;
    for (const auto& stored : engine.list(resources::tenant_collection(uid, "reservations"))) {
        const json reservation = resources::plain_of_fields(stored.fields);
        if (!belongs_to_profile(reservation, profile_id)) continue;
        ++owner_reservations;
        const auto dispatcher = reservation.find("dispatcher");
        // A reservation counts here only when its dispatcher is one of the profile's own
        // dispatchers. A profile with d1 and d2 does not count a reservation dispatched by d9.
        if (dispatcher != reservation.end() && dispatchers.contains(reference_id(*dispatcher)))
            ++dispatcher_reservations;
        if (const auto request = reservation.find("autoBookingRequest");
            request != reservation.end() && request->is_object()) {
            // The set counts distinct requesters, so two reservations requested by B1 give 1.
            if (auto booker = text_member(*request, "requestedByBookerUid"); !booker.empty())
                auto_bookers.insert(std::move(booker));
        }
    }

    const std::string domain = [&] {
        const auto widget = profile.find("webwidget");
        // The domain is trimmed, so " hudson.example " becomes "hudson.example". An empty result
        // is reported as null below.
        return widget != profile.end() ? trimmed(text_member(*widget, "websiteDomain"))
                                       : std::string();
    }();
    json impact = {{"ownerReservations", owner_reservations},
                   {"selectedResources",
                    {{"serviceTypes", list_size(profile, "serviceTypes")},
                     {"vehicleTypes", list_size(profile, "vehicleTypes")},
                     {"merchantAccounts",
                      reference_id(profile.value("merchantAccount", json())).empty() ? 0 : 1}}},
                   {"areas", engine.list(std::string(document->path) + "/areas").size()},
                   {"dispatcherProfiles", dispatchers.size()},
                   {"dispatcherReservations", dispatcher_reservations},
                   {"autoBookers", auto_bookers.size()},
                   {"websiteDomain", domain.empty() ? json(nullptr) : json(domain)}};
    // Only the blockers decide canDelete. The typed-name check happens in delete_profile alone.
    const bool can_delete = blockers.empty();
    return json{{"canDelete", can_delete},
                {"companyProfileName", text_member(profile, "name")},
                {"blockers", std::move(blockers)},
                {"impact", std::move(impact)}};
}

tl::expected<json, ApiError> delete_profile(firestore::Engine& engine, std::string_view uid,
                                            std::string_view profile_id,
                                            std::string_view confirmation_name) {
    // The preflight runs again here, so a blocker that appeared after the dialog was shown still
    // stops the deletion, and a missing profile still gives 404.
    auto preflight = TRY(deletion_preflight(engine, uid, profile_id));
    if (!preflight["blockers"].empty()) {
        ApiError blocked = conflict("This company profile cannot be deleted yet.");
        // The conflict carries the same blocker list the preflight reports, so the client can show
        // it unchanged.
        blocked.extra = {{"blockers", preflight["blockers"]}};
        return tl::unexpected(std::move(blocked));
    }
    const std::string name = preflight["companyProfileName"].get<std::string>();
    // Both sides are trimmed and compared case-sensitively. "  Hudson Crown " matches "Hudson
    // Crown"; "hudson crown" does not, and a blank confirmation is always refused.
    if (trimmed(confirmation_name).empty() || trimmed(confirmation_name) != trimmed(name)) {
        return tl::unexpected(
            bad_request("The typed name does not match the company profile name."));
    }

    const std::string path = profile_path(uid, profile_id);
    // Areas first and the profile last: after a failure part-way the profile still stands and
    // the deletion can be repeated.
    BatchedCommitter committer(engine);
    for (const auto& area : engine.list(path + "/areas")) {
        // If an area delete cannot be queued, the call returns a server failure before the profile
        // delete is ever queued.
        if (auto queued = committer.add(firestore::delete_write(area.path)); !queued)
            return tl::unexpected(
                server_failure("Unable to delete the company profile", queued.error()));
    }
    auto profile_delete = firestore::delete_write(path);
    // With this precondition the commit fails, rather than passing quietly, if the profile no
    // longer exists at commit time.
    profile_delete.precondition.exists = true;
    std::vector<firestore::Write> last;
    last.push_back(std::move(profile_delete));
    // The profile delete goes in as the final writes of the last flush.
    if (auto done = committer.flush(std::move(last)); !done)
        return tl::unexpected(server_failure("Unable to delete the company profile", done.error()));
    // Domain access lives with the hosted widget, which the local cloud does not keep.
    return json{
        {"websiteDomainSync", {{"firebaseAuthError", nullptr}, {"databaseError", nullptr}}}};
}

}  // namespace lc::api::profiles
