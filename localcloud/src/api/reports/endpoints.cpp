// The operator endpoints. They read every tenant through the Firestore engine with server
// rights, so they answer the operator account only; everyone else gets 403 before anything is
// read.
#include "api/reports/endpoints.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "api/reports/tlc_trips.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "firestore/documents.hpp"
#include "services.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::reports {

namespace {

using nlohmann::json;

// Compares the caller's email, trimmed and lower-cased, with the operator review address; the uid
// plays no part, so any account whose email matches is accepted, and an address that trims to
// empty refuses every caller.
tl::expected<void, ApiError> require_operator(const Context& context) {
    const std::string address = operator_review_address();
    if (address.empty() || lower_trimmed(context.principal.email) != address) {
        return tl::unexpected(forbidden("Only the marketplace operator's account may read this."));
    }
    return {};
}

// Account documents under users/ (one per tenant).
std::vector<std::string> tenant_uids(const firestore::Engine& engine) {
    // One uid per document directly under users/; a tenant without such a document is never
    // visited by either endpoint.
    std::vector<std::string> uids;
    for (const auto& document : engine.list("users"))
        uids.emplace_back(firestore::document_id_of(document.path));
    return uids;
}

// Each document in the tenant's applications collection becomes plain JSON with its document id as
// "id"; "ownerUid" is filled with the tenant's uid only when the stored fields lack it.
std::vector<json> applications_of(const firestore::Engine& engine, const std::string& uid) {
    std::vector<json> applications;
    for (const auto& document :
         engine.list(resources::tenant_collection(uid, applications_collection))) {
        json application = resources::plain_of_fields(document.fields);
        application["id"] = std::string(firestore::document_id_of(document.path));
        if (!application.contains("ownerUid")) application["ownerUid"] = uid;
        applications.push_back(std::move(application));
    }
    return applications;
}

// How a tenant's bookings reach the operator's base.
struct TenantSource {
    std::string source_type;  // "" for the operator's own bookings
    // The approved application that made this tenant a source; null for the operator's own entry.
    json application;
};

Reply list_partner_reservations(Context& context) {
    TRY(require_operator(context));
    auto range = TRY(seconds_range(context));
    const firestore::Engine& store = context.services.engine();

    // The operator's own bookings, approved commercial partners' and approved bookers'.
    std::map<std::string, TenantSource> sources;
    // The operator's entry goes in first, so the count check below never replaces it, whatever
    // applications the operator's own account holds.
    sources[context.principal.uid] = {"", json()};
    for (const auto& uid : tenant_uids(store)) {
        for (auto& application : applications_of(store, uid)) {
            // Only the first approved application of each tenant, in listing order, decides its
            // source type; later ones are skipped by the count check.
            if (text_member(application, "status") != "approved" || sources.count(uid)) continue;
            // A "driver_booking" application makes the tenant a booker; any other approved type
            // counts as a commercial partner.
            const bool booker = text_member(application, "applicationType") == "driver_booking";
            sources[uid] = {booker ? "driver_owned_customer" : "commercial_partner",
                            std::move(application)};
        }
    }
    const StatusNames names = status_names(store);
    json rows = json::array();
    // std::map iterates in uid order, so rows come grouped by tenant, each tenant's trips in the
    // order tlc_trips returns them.
    for (const auto& [uid, source] : sources) {
        // Every source is read with the same range and status names, so all tenants' trips are
        // filtered the same way.
        for (json& record : tlc_trips(store, uid, range.from, range.to, names)) {
            // Only partner and booker rows get the mirror object; the operator's own rows go out
            // as tlc_trips built them.
            if (!source.source_type.empty()) {
                const json& application = source.application;
                // bookerUid repeats the tenant's uid for bookers and is an empty string for
                // commercial partners.
                record["commercialPartnerMirror"] = {
                    {"sourceType", source.source_type},
                    {"companyName", text_member(application, "companyProfileName")},
                    {"companyProfileId", text_member(application, "companyProfileId")},
                    {"ownerUid", uid},
                    {"applicationId", text_member(application, "id")},
                    {"bookerUid",
                     source.source_type == "driver_owned_customer" ? uid : std::string()},
                };
            }
            rows.push_back(std::move(record));
        }
    }
    return ok({{"reservations", std::move(rows)}});
}

Reply list_partner_applications(Context& context) {
    TRY(require_operator(context));
    firestore::Engine& engine = context.services.engine();
    json applications = json::array();
    // Every application of every tenant is listed, whatever its status.
    for (const auto& uid : tenant_uids(engine))
        for (auto& application : applications_of(engine, uid))
            applications.push_back(std::move(application));
    return ok({{"applications", std::move(applications)}});
}

}  // namespace

std::string operator_review_address() {
    const char* configured = std::getenv("TOVRA_OPERATOR_EMAIL");
    // Falls back to the built-in address when the variable is unset or empty; a value of only
    // spaces trims to empty, which require_operator treats as refusing everyone.
    return lower_trimmed(configured && *configured ? configured : "operator@tovra.local");
}

std::vector<Endpoint> endpoints() {
    return {
        {"GET", "admin/commercial-partner-reservations", list_partner_reservations, Tenant::none()},
        {"GET", "admin/commercial-partners", list_partner_applications, Tenant::none()},
    };
}

}  // namespace lc::api::reports
