// The operator endpoints. They read every tenant through the Firestore engine with server
// rights, so they answer the operator account only; everyone else gets 403 before anything is
// read.
#include "api/reports/endpoints.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <set>

#include "api/reports/tlc_trip_record.hpp"
#include "api/reservations/tenant_data.hpp"
#include "api/resources/tenant_documents.hpp"
#include "firestore/documents.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::reports {

namespace {

using nlohmann::json;

tl::expected<void, ApiError> require_operator(const Context& context) {
    const std::string address = operator_review_address();
    if (address.empty() || lower_trimmed(context.principal.email) != address) {
        return tl::unexpected(forbidden("Only the marketplace operator's account may read this."));
    }
    return {};
}

tl::expected<std::int64_t, ApiError> seconds_query(const Context& context, std::string_view key) {
    const auto text = context.query(key);
    if (!text) return tl::unexpected(bad_request(fmt::format("\"{}\" is missing", key)));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0) {
        return tl::unexpected(bad_request(fmt::format("\"{}\" must be Unix seconds", key)));
    }
    return value;
}

// Account documents under users/ (one per tenant).
std::vector<std::string> tenant_uids(const firestore::Engine& engine) {
    std::vector<std::string> uids;
    for (const auto& document : engine.list("users"))
        uids.emplace_back(firestore::document_id_of(document.path));
    return uids;
}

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

StatusNames status_names(const firestore::Engine& engine) {
    StatusNames names;
    for (const auto& status : reservations::load_collection(engine, "statuses")) {
        const std::string id = text_member(status, "id");
        if (id.empty()) continue;
        std::string name = text_member(status, "name");
        if (name.empty()) name = text_member(status, "label");
        names[id] = name.empty() ? id : name;
    }
    return names;
}

// How a tenant's bookings reach the operator's base.
struct TenantSource {
    std::string source_type;  // "" for the operator's own bookings
    json application;
};

Reply list_partner_reservations(Context& context) {
    TRY(require_operator(context));
    auto from = TRY(seconds_query(context, "from"));
    auto to = TRY(seconds_query(context, "to"));
    if (to < from) return tl::unexpected(bad_request("\"to\" must not be before \"from\""));
    auto engine = TRY(resources::engine_of(context));
    const firestore::Engine& store = *engine;

    // The operator's own bookings, approved commercial partners' and approved bookers'.
    std::map<std::string, TenantSource> sources;
    sources[context.principal.uid] = {"", json()};
    for (const auto& uid : tenant_uids(store)) {
        for (auto& application : applications_of(store, uid)) {
            if (text_member(application, "status") != "approved" || sources.count(uid)) continue;
            const bool booker = text_member(application, "applicationType") == "driver_booking";
            sources[uid] = {booker ? "driver_owned_customer" : "commercial_partner",
                            std::move(application)};
        }
    }
    const StatusNames names = status_names(store);
    json rows = json::array();
    for (const auto& [uid, source] : sources) {
        for (const firestore::Document* document :
             reservations::reservation_documents(store, uid)) {
            json record = reservations::plain_record(*document);
            const json& day = record.contains("day") ? record["day"] : json();
            if (!day.is_number() || day.get<double>() < static_cast<double>(from) ||
                day.get<double>() > static_cast<double>(to))
                continue;
            if (auto status = record.find("reservationStatus");
                status != record.end() && status->is_string()) {
                if (auto name = reservations::status_name(store, status->get<std::string>());
                    name && lower_trimmed(*name) == "cancelled")
                    continue;
            }
            const std::string id = text_member(record, "id");
            const std::string reservation_path = reservations::reservation_path(uid, id);
            json offers = json::array();
            for (auto& offer : reservations::load_collection(store, reservation_path + "/offers"))
                offers.push_back(std::move(offer));
            json logs = json::array();
            for (auto& log : reservations::load_collection(store, reservation_path + "/job-logs"))
                logs.push_back(std::move(log));
            json trip = record;
            trip["reportAssignedOffer"] = assigned_offer(offers, names);
            trip["reportJobLogs"] = logs;
            record["reportTlcRow"] = tlc_trip_record(trip);
            if (!source.source_type.empty()) {
                const json& application = source.application;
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
    auto engine = TRY(resources::engine_of(context));
    json applications = json::array();
    for (const auto& uid : tenant_uids(*engine))
        for (auto& application : applications_of(*engine, uid))
            applications.push_back(std::move(application));
    return ok({{"applications", std::move(applications)}});
}

}  // namespace

std::string operator_review_address() {
    const char* configured = std::getenv("TOVRA_OPERATOR_EMAIL");
    return lower_trimmed(configured && *configured ? configured : "operator@tovra.local");
}

std::vector<Endpoint> endpoints() {
    return {
        {"GET", "admin/commercial-partner-reservations", list_partner_reservations, Tenant::none()},
        {"GET", "admin/commercial-partners", list_partner_applications, Tenant::none()},
    };
}

}  // namespace lc::api::reports
