/*
 * Provides the tenant-facing Commercial Partner endpoints (list applications, read and save a
 * per-profile draft, submit an application) and a test-only review hook. The list comes from the
 * tenant's applications collection, sorted newest first by a submission time normalised to
 * milliseconds. Submission keeps at most one application per company profile: it reuses the id of
 * the profile's newest application, applies the conflict rules for pending, approved and
 * remediation cases, and writes the application and the draft deletion in one commit. The review
 * hook sets a status and payment on an application and mirrors the result onto the company profile
 * in the same commit.
 */
#include "api/commercial/endpoints.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "api/commercial/submission.hpp"
#include "api/reports/endpoints.hpp"
#include "api/resources/tenant_documents.hpp"
#include "api/test_hook_route.hpp"
#include "auth/accounts.hpp"
#include "auth/random_text.hpp"
#include "services.hpp"
#include "text.hpp"
#include "try.hpp"

namespace lc::api::commercial {

namespace {

using nlohmann::json;

// The only statuses the review hook accepts; the hook's error message lists them in this order.
constexpr std::array<std::string_view, 5> review_statuses = {
    "pending_review", "approved", "rejected", "resignature_required", "disapproved"};

// Wall-clock milliseconds since the epoch, the unit used for submittedAt, updatedAt and
// reviewedAt.
std::int64_t now_milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Applications, drafts and profiles all live in the tenant's own collections, so a uid selects one
// tenant's data only.
std::string application_path(std::string_view uid, std::string_view id) {
    return fmt::format("{}/{}", resources::tenant_collection(uid, reports::applications_collection),
                       id);
}
std::string draft_path(std::string_view uid, std::string_view profile_id) {
    return fmt::format("{}/{}", resources::tenant_collection(uid, drafts_collection), profile_id);
}
std::string profile_path(std::string_view uid, std::string_view profile_id) {
    return fmt::format("{}/{}", resources::tenant_collection(uid, "company-profiles"), profile_id);
}

// The operator that stays the dispatching base (settings, like the review address).
json dispatching_base() {
    // An unset or empty variable falls back to the fixed license number below.
    const char* license = std::getenv("TOVRA_OPERATOR_BASE_LICENSE");
    return {
        {"legalBusinessName", "STELVO INC."},
        {"baseLicenseNumber", license && *license ? std::string(license) : std::string("B00001")}};
}

// Stored fields do not include the id, so it is recovered from the last segment of the document
// path.
json plain_document(const firestore::Document& document) {
    json plain = resources::plain_of_fields(document.fields);
    plain["id"] = std::string(firestore::document_id_of(document.path));
    return plain;
}

// When the application was submitted, in milliseconds (older records kept seconds).
double submitted_ms(const json& application) {
    const json& at = application.contains("submittedAt") ? application.at("submittedAt") : json();
    if (!at.is_number()) return 0;
    const double value = at.get<double>();
    // Values below 1e11 are taken as seconds: 1700000000 becomes 1700000000000 ms, while
    // 1765843200000 is already in milliseconds. A missing or non-numeric value sorts as 0, after
    // every dated application.
    return value < 1e11 ? value * 1000 : value;
}

std::vector<json> applications_newest_first(const firestore::Engine& engine, std::string_view uid) {
    std::vector<json> applications;
    for (const auto& document :
         engine.list(resources::tenant_collection(uid, reports::applications_collection)))
        applications.push_back(plain_document(document));
    // Ties on time fall back to the id in descending string order, so the result does not depend
    // on the engine's listing order.
    std::stable_sort(applications.begin(), applications.end(),
                     [](const json& left, const json& right) {
                         const double l = submitted_ms(left), r = submitted_ms(right);
                         if (l != r) return l > r;
                         return text_member(left, "id") > text_member(right, "id");
                     });
    return applications;
}

// The profile path parameter, checked as a document id and required to exist.
tl::expected<firestore::DocumentRef, ApiError> existing_profile(const firestore::Engine& engine,
                                                                std::string_view uid,
                                                                std::string_view profile_id) {
    // Rejects ids that are not plain document ids before any path is built from them.
    if (!resources::is_document_id(profile_id))
        return tl::unexpected(bad_request("The company profile id is not valid."));
    auto profile = engine.lookup(profile_path(uid, profile_id));
    if (!profile)
        return tl::unexpected(
            not_found(fmt::format("The company profile {} was not found.", profile_id)));
    return profile;
}

// The caller's uid and e-mail; the submission checks compare the representative e-mail and storage
// folders against these.
Applicant applicant_of(const Context& context) {
    return {context.principal.uid, context.principal.email};
}

// K1
Reply list_applications(Context& context) {
    firestore::Engine& engine = context.services.engine();
    json list = json::array();
    for (auto& application : applications_newest_first(engine, context.principal.uid))
        list.push_back(std::move(application));
    return ok({{"applications", std::move(list)}});
}

// K2
Reply read_draft(Context& context) {
    firestore::Engine& engine = context.services.engine();
    const std::string& profile_id = context.param("companyProfileId");
    // Only the id is checked here, not that the profile exists, and an unknown profile simply has
    // no draft.
    if (!resources::is_document_id(profile_id))
        return tl::unexpected(bad_request("The company profile id is not valid."));
    // No draft is an ordinary answer: the view restores nothing.
    auto stored = engine.lookup(draft_path(context.principal.uid, profile_id));
    return ok({{"draft", stored ? resources::plain_of_fields(stored->fields) : json()}});
}

// K3
Reply save_draft(Context& context) {
    firestore::Engine& engine = context.services.engine();
    const std::string& profile_id = context.param("companyProfileId");
    // The profile is checked before the body is parsed, so a missing profile answers 404 even when
    // the body is also invalid.
    TRY(existing_profile(engine, context.principal.uid, profile_id));
    auto draft = TRY(draft_from_body(context.body, applicant_of(context)));
    // The profile id in the path wins over anything the body carries.
    draft["companyProfileId"] = profile_id;
    draft["updatedAt"] = now_milliseconds();
    // set_write replaces the whole draft document, so fields left out of this save are gone.
    TRY(resources::commit(engine,
                          {firestore::set_write(draft_path(context.principal.uid, profile_id),
                                                firestore::plain_to_fields(draft))},
                          "Unable to save the Commercial Partner draft"));
    return ok({{"draft", std::move(draft)}});
}

// The application a submission for this profile replaces, if any (one per profile).
std::optional<json> application_of_profile(const firestore::Engine& engine, std::string_view uid,
                                           std::string_view profile_id) {
    // The first match in newest-first order is the profile's most recent application.
    for (auto& application : applications_newest_first(engine, uid))
        if (text_member(application, "companyProfileId") == profile_id) return application;
    return std::nullopt;
}

// True when requiredDocuments is missing or not an array, or when any catalog key has no entry
// among its objects.
bool lacks_a_document(const json& application) {
    const json documents = application.value("requiredDocuments", json::array());
    return std::any_of(document_keys.begin(), document_keys.end(), [&](std::string_view key) {
        return !documents.is_array() ||
               std::none_of(documents.begin(), documents.end(), [&](const json& entry) {
                   return entry.is_object() && text_member(entry, "key") == key;
               });
    });
}

// K4
Reply submit_application(Context& context) {
    firestore::Engine& engine = context.services.engine();
    // The body is validated before the profile lookup, so a malformed body answers 400 even for an
    // unknown profile.
    auto submission = TRY(submission_from_body(context.body, applicant_of(context)));
    const std::string& uid = context.principal.uid;
    auto profile = TRY(existing_profile(engine, uid, submission.company_profile_id));
    const json profile_fields = resources::plain_of_fields(profile->fields);

    json application = std::move(submission.application);
    std::string id = new_document_id();
    std::string status = "pending_review";
    json history = json::array();
    // With an earlier application: remediation needs it approved and missing a document; otherwise
    // pending_review or approved blocks the submission, and any other status is replaced.
    if (auto previous = application_of_profile(engine, uid, submission.company_profile_id)) {
        const std::string previous_status = text_member(*previous, "status");
        if (submission.documentation_remediation) {
            if (previous_status != "approved" || !lacks_a_document(*previous))
                return tl::unexpected(conflict(
                    "Only an approved application without its documents can be remediated."));
            status = "approved";  // the active relationship stays enabled while the documents are
                                  // reviewed
        } else if (previous_status == "pending_review" || previous_status == "approved") {
            return tl::unexpected(conflict(
                "This company profile already has an application under review or approved."));
        }
        // The replacement keeps the earlier id, so a profile never gains a second application
        // document.
        id = text_member(*previous, "id");
        history = previous->value("agreementHistory", json::array());
        // The earlier agreement is appended to the carried history, so each resubmission adds one
        // entry.
        if (previous->contains("agreement")) history.push_back(previous->at("agreement"));
        // The payment state survives the replacement; value() returns null when the earlier record
        // had none.
        application["payment"] = previous->value("payment", json());
    } else if (submission.documentation_remediation) {
        return tl::unexpected(
            conflict("Only an approved application without its documents can be remediated."));
    }
    // Reading a missing member with operator[] yields null, so a first application, or one whose
    // payment is not an object, gets the default payment.
    if (!application["payment"].is_object())
        application["payment"] = {{"tlcFunctionsEnabled", false}, {"status", "payment_required"}};
    // update overwrites these members even if the submission set them, so status, ownership and
    // timestamps always come from the server.
    application.update({{"status", status},
                        {"applicationType", "company"},
                        {"companyProfileId", submission.company_profile_id},
                        {"companyProfileName", text_member(profile_fields, "name")},
                        {"ownerUid", uid},
                        {"ownerEmail", lower_trimmed(context.principal.email)},
                        {"submittedAt", now_milliseconds()},
                        {"documentationRemediation", submission.documentation_remediation},
                        {"dispatchingBase", dispatching_base()},
                        {"reviewNotes", ""},
                        {"agreementHistory", std::move(history)}});
    // Strictly after the newest one, so two submissions in one millisecond keep their order.
    for (const auto& other : applications_newest_first(engine, uid)) {
        const auto after = static_cast<std::int64_t>(submitted_ms(other)) + 1;
        if (application["submittedAt"].get<std::int64_t>() < after)
            application["submittedAt"] = after;
        break;
    }
    std::vector<firestore::Write> writes;
    writes.push_back(
        firestore::set_write(application_path(uid, id), firestore::plain_to_fields(application)));
    // The draft is deleted in the same commit as the application write, so it disappears only when
    // the submission is stored.
    writes.push_back(firestore::delete_write(draft_path(uid, submission.company_profile_id)));
    TRY(resources::commit(engine, std::move(writes),
                          "Unable to submit the Commercial Partner application"));
    // The id is added to the reply only; the stored document gets its id from its path.
    application["id"] = id;
    return ok({{"application", std::move(application)}});
}

tl::expected<std::string, ApiError> tenant_named(const json& body, Services& services) {
    // A non-empty tenantUid is used as given; otherwise the tenant is found by e-mail in the
    // account directory.
    if (auto uid = text_member(body, "tenantUid"); !uid.empty()) return uid;
    const std::string email = text_member(body, "tenantEmail");
    if (email.empty())
        return tl::unexpected(bad_request("\"tenantUid\" or \"tenantEmail\" is missing"));
    auto accounts = auth::Accounts::open(services.database, nullptr, services.project_id);
    if (!accounts)
        return tl::unexpected(
            server_failure("Unable to open the account directory", accounts.error()));
    auto found = accounts->find_by_email(email);
    if (!found)
        return tl::unexpected(
            server_failure("Unable to read the account directory", found.error()));
    // The directory lookup worked but found no account with that address, so the answer is 404
    // rather than a server failure.
    if (!*found)
        return tl::unexpected(not_found(fmt::format("No account has the address {}", email)));
    return (*found)->uid;
}

tl::expected<json, ApiError> review(const json& body, Services& services) {
    firestore::Engine& engine = services.engine();
    auto uid = TRY(tenant_named(body, services));
    const std::string id = text_member(body, "applicationId");
    // The same id check also covers a missing applicationId, which reads as an empty string.
    if (!resources::is_document_id(id))
        return tl::unexpected(bad_request("\"applicationId\" is missing"));
    const std::string status = text_member(body, "status");
    if (std::find(review_statuses.begin(), review_statuses.end(), status) == review_statuses.end())
        return tl::unexpected(bad_request(
            fmt::format("\"status\" must be one of {}", fmt::join(review_statuses, ", "))));
    auto stored = engine.lookup(application_path(uid, id));
    if (!stored) return tl::unexpected(not_found(fmt::format("No application {}", id)));
    json application = resources::plain_of_fields(stored->fields);

    // Payment fields from the body are merged onto the stored payment and only replace it when
    // they have the right JSON type.
    json payment = application.value("payment", json::object());
    if (!payment.is_object()) payment = json::object();
    if (auto it = body.find("paymentStatus"); it != body.end() && it->is_string())
        payment["status"] = *it;
    if (auto it = body.find("tlcFunctionsEnabled"); it != body.end() && it->is_boolean())
        payment["tlcFunctionsEnabled"] = *it;
    application["status"] = status;
    application["payment"] = payment;
    if (auto it = body.find("reviewNotes"); it != body.end() && it->is_string())
        application["reviewNotes"] = *it;
    // reviewedAt is refreshed on every review, including repeated reviews with the same status.
    application["reviewedAt"] = now_milliseconds();

    std::vector<firestore::Write> writes;
    writes.push_back(
        firestore::set_write(application_path(uid, id), firestore::plain_to_fields(application)));
    const std::string profile_id = text_member(application, "companyProfileId");
    // The profile is mirrored only when the stored profile id is valid and the profile still
    // exists; otherwise only the application is written.
    if (resources::is_document_id(profile_id)) {
        if (auto profile = engine.lookup(profile_path(uid, profile_id))) {
            json fields = resources::plain_of_fields(profile->fields);
            const bool approved = status == "approved";
            // Dispatch is eligible and enabled only for "approved", so any other status turns both
            // off.
            fields["commercialPartner"] = {
                {"status", status},
                {"applicationId", id},
                {"dispatchEligible", approved},
                {"dispatchEnabled", approved},
                {"paymentStatus", payment.value("status", "payment_required")}};
            writes.push_back(firestore::set_write(profile_path(uid, profile_id),
                                                  firestore::plain_to_fields(fields)));
        }
    }
    // Application and profile are committed together with server rights, so the mirror never
    // disagrees with the application after a successful review.
    auto committed = engine.commit(std::move(writes), firestore::Caller::server_side());
    if (!committed)
        return tl::unexpected(
            server_failure("Unable to record the review", committed.error().message));
    application["id"] = id;
    return json{{"application", std::move(application)}};
}

}  // namespace

// The four routes; the review hook is not among them and is registered separately through
// register_test_hooks.
std::vector<Endpoint> endpoints() {
    return {
        {"GET", "commercial-partners/applications", list_applications},
        {"POST", "commercial-partners/applications", submit_application},
        {"GET", "commercial-partners/drafts/{companyProfileId}", read_draft},
        {"PUT", "commercial-partners/drafts/{companyProfileId}", save_draft},
    };
}

void register_test_hooks(Services& services) {
    // Without the test_hooks flag no route is added, so the review path answers 404.
    if (!services.test_hooks) return;
    add_test_hook(services, "POST", "commercial-partners/review", review);
}

}  // namespace lc::api::commercial
