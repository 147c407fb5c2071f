/*
 * Validates and normalizes the JSON bodies of commercial partner drafts and submissions into
 * records ready to store. Small checkers for text, flags, digests and dates feed document_entry
 * and document_list, which enforce the catalog keys, file types, sizes and storage area of each
 * attached document. agreement_submission and form_members copy only known members, so unknown
 * client members never reach storage. draft_from_body accepts partial work, clears the signature
 * and sorts the documents into catalog order. submission_from_body demands every acknowledgement,
 * the full signed text, all seven documents in catalog order and a signed agreement record whose
 * manifest digest matches those documents, returning the first failure as an ApiError.
 */
#include "api/commercial/submission.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "api/resources/tenant_documents.hpp"
#include "storage/object_name.hpp"
#include "text.hpp"

namespace lc::api::commercial {

namespace {

using nlohmann::json;

// Limits count bytes of the trimmed UTF-8 text, because text_of compares them against
// std::string::size(), not against characters.
constexpr std::size_t longest_file_name = 300;
constexpr std::size_t longest_text = 2000;
constexpr std::size_t longest_notes = 10000;
constexpr std::size_t longest_url = 4096;

// Compared exactly against the trimmed contentType with no case folding, so "Image/PNG" is
// rejected.
constexpr std::array<std::string_view, 3> accepted_types = {"application/pdf", "image/jpeg",
                                                            "image/png"};

// The agreement submission's text members; anything else a client sends is dropped.
constexpr std::array<std::string_view, 11> submission_texts = {"legalCompanyName",
                                                               "dbaName",
                                                               "entityJurisdiction",
                                                               "businessAddress",
                                                               "authorizedRepresentativeName",
                                                               "authorizedRepresentativeTitle",
                                                               "authorizedRepresentativeEmail",
                                                               "authorizedRepresentativePhone",
                                                               "signatureName",
                                                               "signatureDate",
                                                               "electronicSignatureConsent"};

// The nine texts a signed submission needs (the DBA name is optional).
constexpr std::array<std::string_view, 9> signed_texts = {"legalCompanyName",
                                                          "entityJurisdiction",
                                                          "businessAddress",
                                                          "authorizedRepresentativeName",
                                                          "authorizedRepresentativeTitle",
                                                          "authorizedRepresentativeEmail",
                                                          "authorizedRepresentativePhone",
                                                          "signatureName",
                                                          "signatureDate"};

// An absent or null member yields an empty string rather than an error, so callers that need a
// value must test for emptiness themselves. The text is trimmed before the length check, so
// surrounding spaces never count toward `longest`. `owner` prefixes the member in messages, for
// example "agreementSubmission.dbaName".
tl::expected<std::string, ApiError> text_of(const json& object, std::string_view member,
                                            std::size_t longest, std::string_view owner = "") {
    const std::string name =
        owner.empty() ? std::string(member) : fmt::format("{}.{}", owner, member);
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string())
        return tl::unexpected(bad_request(fmt::format("\"{}\" must be text", name)));
    std::string text = trimmed(it->get<std::string>());
    if (text.size() > longest)
        return tl::unexpected(
            bad_request(fmt::format("\"{}\" is longer than {} characters", name, longest)));
    return text;
}

// Absent or null reads as false, so a missing acknowledgement is treated like an unchecked one;
// only JSON booleans pass, and the string "true" is rejected.
tl::expected<bool, ApiError> flag_of(const json& object, std::string_view member,
                                     std::string_view owner = "") {
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) {
        const std::string name =
            owner.empty() ? std::string(member) : fmt::format("{}.{}", owner, member);
        return tl::unexpected(bad_request(fmt::format("\"{}\" must be true or false", name)));
    }
    return it->get<bool>();
}

// Exactly 64 characters of lower-case hexadecimal; an upper-case digest is rejected rather than
// folded, which keeps comparisons against sha256_hex output exact.
bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A shape check only: digits in the eight number positions, dashes at 4 and 7, month 1 to 12 and
// day 1 to 31 whatever the month, so a February 31st passes while month 13 fails.
bool is_date_text(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The index in document_keys, or -1 for an unknown key; the same value both rejects foreign keys
// and orders a draft's documents.
std::ptrdiff_t catalog_position(std::string_view key) {
    auto it = std::find(document_keys.begin(), document_keys.end(), key);
    return it == document_keys.end() ? -1 : it - document_keys.begin();
}

// A name strictly inside `users/{one of the caller's folders}/{area}/`.
bool in_own_area(const Applicant& applicant, std::string_view path, std::string_view area) {
    // The path must first be a valid object name the caller may write under the storage rules;
    // only then does the folder prefix test apply.
    if (!storage::validate_object_name(path) ||
        !storage::may_write(applicant.uid, applicant.email, path))
        return false;
    // The caller may own several folders, derived from both uid and e-mail, and any one of them
    // suffices. The strict size test rejects the area prefix itself, so the path must name
    // something below it.
    for (const auto& folder : storage::owner_folders(applicant.uid, applicant.email)) {
        const std::string prefix = folder + std::string(area);
        if (path.size() > prefix.size() && path.starts_with(prefix)) return true;
    }
    return false;
}

// One document entry: its catalog key, name, detected type, size and digest; the draft's also
// its storage path and download URL. `where` names the entry in messages.
tl::expected<json, ApiError> document_entry(const json& entry, const std::string& where,
                                            const Applicant* stored_by) {
    // Checks run in a fixed order and stop at the first failure; messages name the entry through
    // `where`, such as "Document 3".
    if (!entry.is_object())
        return tl::unexpected(bad_request(fmt::format("{} must be an object", where)));
    auto key = text_of(entry, "key", 100);
    if (!key) return tl::unexpected(key.error());
    if (catalog_position(*key) < 0)
        return tl::unexpected(
            bad_request(fmt::format("{} names no required document (\"{}\")", where, *key)));
    auto file_name = text_of(entry, "fileName", longest_file_name);
    if (!file_name) return tl::unexpected(file_name.error());
    if (file_name->empty())
        return tl::unexpected(bad_request(fmt::format("{} has no file name", where)));
    auto content_type = text_of(entry, "contentType", 100);
    if (!content_type) return tl::unexpected(content_type.error());
    if (std::find(accepted_types.begin(), accepted_types.end(), *content_type) ==
        accepted_types.end())
        return tl::unexpected(
            bad_request(fmt::format("{} must be a PDF, JPEG or PNG file", where)));
    // A missing size becomes null and fails the integer test, as does a float such as 2.0;
    // accepted sizes run from 1 byte to largest_document, 15,728,640 bytes.
    const json& size = entry.contains("size") ? entry.at("size") : json();
    if (!size.is_number_integer() || size.get<std::int64_t>() < 1 ||
        size.get<std::int64_t>() > largest_document)
        return tl::unexpected(
            bad_request(fmt::format("{} must be between 1 byte and 15 MB", where)));
    auto sha256 = text_of(entry, "sha256", 64);
    if (!sha256) return tl::unexpected(sha256.error());
    if (!is_sha256_hex(*sha256))
        return tl::unexpected(
            bad_request(fmt::format("{} needs its lower-case hexadecimal SHA-256", where)));
    json document = {{"key", *key},
                     {"fileName", *file_name},
                     {"contentType", *content_type},
                     {"size", size.get<std::int64_t>()},
                     {"sha256", *sha256}};
    // Only drafts pass a non-null applicant: their entries must point into the caller's draft
    // folder and carry a download URL. Submissions pass nullptr, so these members are not read and
    // not stored.
    if (stored_by != nullptr) {
        auto path = text_of(entry, "storagePath", 1024);
        if (!path) return tl::unexpected(path.error());
        if (!in_own_area(*stored_by, *path, "agreements/commercial-partner-drafts/"))
            return tl::unexpected(
                forbidden(fmt::format("{} is not stored in your draft folder", where)));
        auto url = text_of(entry, "downloadUrl", longest_url);
        if (!url) return tl::unexpected(url.error());
        if (url->empty())
            return tl::unexpected(bad_request(fmt::format("{} has no download URL", where)));
        document["storagePath"] = *path;
        document["downloadUrl"] = *url;
    }
    return document;
}

// The documents in catalog order, each key at most once, within the total limit.
tl::expected<json, ApiError> document_list(const json& body, const Applicant* stored_by) {
    // A missing or null list counts as empty, which lets a draft hold no documents;
    // submission_from_body rejects any count other than seven afterwards.
    auto it = body.find("requiredDocuments");
    if (it == body.end() || it->is_null()) return json::array();
    if (!it->is_array()) return tl::unexpected(bad_request("\"requiredDocuments\" must be a list"));
    // The count is capped before any entry is parsed, so an oversized list costs no per-entry
    // work.
    if (it->size() > document_keys.size())
        return tl::unexpected(
            bad_request("\"requiredDocuments\" holds more than the seven required documents"));
    std::vector<json> documents;
    // Each key may appear once: sending "signed_w9" as documents 1 and 2 fails with "Document 2
    // repeats \"signed_w9\"".
    std::set<std::string> keys;
    // The running total is checked after every entry, so three 15 MiB files fail on the third once
    // 45 MiB exceeds the 40 MiB limit. Entries keep the client's order here; only draft_from_body
    // sorts.
    std::int64_t total = 0;
    for (std::size_t index = 0; index < it->size(); ++index) {
        auto document =
            document_entry((*it)[index], fmt::format("Document {}", index + 1), stored_by);
        if (!document) return tl::unexpected(document.error());
        if (!keys.insert((*document)["key"].get<std::string>()).second)
            return tl::unexpected(bad_request(fmt::format("Document {} repeats \"{}\"", index + 1,
                                                          (*document)["key"].get<std::string>())));
        total += (*document)["size"].get<std::int64_t>();
        if (total > largest_document_total)
            return tl::unexpected(bad_request("The attached documents must total 40 MB or less."));
        documents.push_back(std::move(*document));
    }
    return json(std::move(documents));
}

// The agreement submission's known members, texts trimmed; the address details kept as an
// object (or null).
tl::expected<json, ApiError> agreement_submission(const json& body) {
    // A missing or null submission becomes an empty object, which a draft stores as is.
    auto it = body.find("agreementSubmission");
    if (it == body.end() || it->is_null()) return json::object();
    if (!it->is_object())
        return tl::unexpected(bad_request("\"agreementSubmission\" must be an object"));
    json submission = json::object();
    for (auto member : submission_texts) {
        // electronicSignatureConsent is listed with the texts but is read as a boolean, never as
        // text.
        if (member == "electronicSignatureConsent") {
            auto consent = flag_of(*it, member, "agreementSubmission");
            if (!consent) return tl::unexpected(consent.error());
            submission[std::string(member)] = *consent;
            continue;
        }
        auto text = text_of(*it, member, longest_text, "agreementSubmission");
        if (!text) return tl::unexpected(text.error());
        submission[std::string(member)] = *text;
    }
    // value() yields null when the member is absent. An object is kept whole without checking its
    // members, so its size is capped at 8192 bytes of its compact JSON dump.
    const json details = it->value("businessAddressDetails", json());
    if (!details.is_null() && !details.is_object())
        return tl::unexpected(bad_request(
            "\"agreementSubmission.businessAddressDetails\" must be an object or null"));
    if (details.is_object() && details.dump().size() > 8192)
        return tl::unexpected(
            bad_request("\"agreementSubmission.businessAddressDetails\" is too large"));
    submission["businessAddressDetails"] = details;
    return submission;
}

// The three acknowledgements and the notes every body carries.
tl::expected<json, ApiError> form_members(const json& body) {
    // documentationRemediation is read here too, so both drafts and submissions accept it;
    // submission_from_body later moves it out of the stored application.
    json members = json::object();
    for (auto flag : {"confirmReservationIntakeOnly", "confirmStelvoDispatchAuthority",
                      "confirmAgreementReview", "documentationRemediation"}) {
        auto value = flag_of(body, flag);
        if (!value) return tl::unexpected(value.error());
        members[flag] = *value;
    }
    auto notes = text_of(body, "notes", longest_notes);
    if (!notes) return tl::unexpected(notes.error());
    members["notes"] = *notes;
    return members;
}

}  // namespace

// Uses libsodium's SHA-256 and writes two lower-case hex digits per byte, giving the 64 characters
// is_sha256_hex expects.
std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string hex;
    hex.reserve(sizeof digest * 2);
    for (unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
    return hex;
}

std::string manifest_digest(const json& documents) {
    // Written by hand: the member order (key before sha256) is part of the digest.
    std::string text = "[";
    // A comma goes before every entry but the first, since only then does the text hold more than
    // the opening bracket. Two documents give
    // [{"key":"filing_receipt","sha256":"…"},{"key":"ein_verification","sha256":"…"}].
    for (const auto& document : documents) {
        if (text.size() > 1) text += ',';
        // dump() writes each value as an escaped JSON string; a missing key or digest contributes
        // "".
        text += "{\"key\":" + json(document.value("key", "")).dump() +
                ",\"sha256\":" + json(document.value("sha256", "")).dump() + "}";
    }
    text += "]";
    return sha256_hex(text);
}

tl::expected<json, ApiError> draft_from_body(const json& body, const Applicant& applicant) {
    auto draft = form_members(body);
    if (!draft) return tl::unexpected(draft.error());
    // applicationId is optional: null, absent and "" are all stored as null, and any other text
    // must have the shape of a document id.
    const json application_id = body.value("applicationId", json());
    if (!application_id.is_null() && !application_id.is_string())
        return tl::unexpected(bad_request("\"applicationId\" must be text or null"));
    if (application_id.is_string() && !application_id.get<std::string>().empty() &&
        !resources::is_document_id(application_id.get<std::string>()))
        return tl::unexpected(bad_request("\"applicationId\" names no application"));
    (*draft)["applicationId"] =
        application_id.is_string() && !application_id.get<std::string>().empty() ? application_id
                                                                                 : json();
    auto submission = agreement_submission(body);
    if (!submission) return tl::unexpected(submission.error());
    // A draft never keeps a signature: whatever was sent, these are stored empty.
    (*submission)["signatureName"] = "";
    (*submission)["signatureDate"] = "";
    (*submission)["electronicSignatureConsent"] = false;
    (*draft)["agreementSubmission"] = std::move(*submission);
    // A draft may hold any subset of documents in any order; they are sorted by catalog position,
    // which never ties because document_list rejects repeated keys.
    auto documents = document_list(body, &applicant);
    if (!documents) return tl::unexpected(documents.error());
    std::sort(documents->begin(), documents->end(), [](const json& left, const json& right) {
        return catalog_position(left["key"].get<std::string>()) <
               catalog_position(right["key"].get<std::string>());
    });
    (*draft)["requiredDocuments"] = std::move(*documents);
    return draft;
}

// Each check returns on its first failure, so a Submission is only produced when every rule below
// holds.
tl::expected<Submission, ApiError> submission_from_body(const json& body,
                                                        const Applicant& applicant) {
    Submission result;
    auto profile_id = resources::document_id_member(body, "companyProfileId");
    if (!profile_id) return tl::unexpected(profile_id.error());
    result.company_profile_id = *profile_id;

    auto members = form_members(body);
    if (!members) return tl::unexpected(members.error());
    // All three acknowledgements must be true; since flag_of reads absence as false, a missing one
    // fails the same way.
    for (auto flag : {"confirmReservationIntakeOnly", "confirmStelvoDispatchAuthority",
                      "confirmAgreementReview"}) {
        if (!(*members)[flag].get<bool>())
            return tl::unexpected(
                bad_request("Confirm all three acknowledgements before submitting."));
    }
    result.documentation_remediation = (*members)["documentationRemediation"].get<bool>();

    // Tested before agreement_submission because that helper would turn a missing submission into
    // an empty object and report a misleading missing legal company name.
    if (!body.contains("agreementSubmission") || !body.at("agreementSubmission").is_object())
        return tl::unexpected(bad_request("\"agreementSubmission\" is missing"));
    auto submission = agreement_submission(body);
    if (!submission) return tl::unexpected(submission.error());
    // The nine signed texts must be non-empty after trimming; the DBA name may stay empty.
    for (auto member : signed_texts) {
        if ((*submission)[std::string(member)].get<std::string>().empty())
            return tl::unexpected(
                bad_request(fmt::format("\"agreementSubmission.{}\" is required", member)));
    }
    if (!is_date_text((*submission)["signatureDate"].get<std::string>()))
        return tl::unexpected(
            bad_request("\"agreementSubmission.signatureDate\" must be a date YYYY-MM-DD"));
    if (!(*submission)["electronicSignatureConsent"].get<bool>())
        return tl::unexpected(bad_request("Consent to the electronic signature is required."));
    const std::string representative =
        (*submission)["authorizedRepresentativeName"].get<std::string>();
    // Signature and representative name are compared after lower-casing and trimming, so they may
    // differ only in case or surrounding spaces.
    if (lower_trimmed((*submission)["signatureName"].get<std::string>()) !=
        lower_trimmed(representative))
        return tl::unexpected(
            bad_request(fmt::format("Signature must exactly match “{}”.", representative)));
    // The representative e-mail must match the signed-in account's e-mail, again ignoring case and
    // surrounding spaces; a mismatch is forbidden rather than a bad request.
    if (lower_trimmed((*submission)["authorizedRepresentativeEmail"].get<std::string>()) !=
        lower_trimmed(applicant.email))
        return tl::unexpected(
            forbidden("The representative e-mail must be the signed-in account's e-mail."));

    auto documents = document_list(body, nullptr);
    if (!documents) return tl::unexpected(documents.error());
    // document_list keeps the client's order here, so exactly seven entries must arrive already in
    // document_keys order; that order is also what the manifest digest covers.
    bool in_catalog_order = documents->size() == document_keys.size();
    for (std::size_t index = 0; in_catalog_order && index < documents->size(); ++index)
        in_catalog_order = (*documents)[index]["key"] == document_keys[index];
    if (!in_catalog_order)
        return tl::unexpected(
            bad_request("Attach all seven required company documents, in catalog order."));

    auto signed_record = required_object(body, "signedAgreement");
    if (!signed_record) return tl::unexpected(signed_record.error());
    json record = json::object();
    // Each of the six members must be non-empty text within its limit; other members of the record
    // are dropped.
    for (auto [member, longest] : {std::pair{"storagePath", std::size_t{1024}},
                                   {"downloadUrl", longest_url},
                                   {"fileName", longest_file_name},
                                   {"contentType", std::size_t{100}},
                                   {"sha256", std::size_t{64}},
                                   {"attachmentManifestSha256", std::size_t{64}}}) {
        auto text = text_of(*signed_record, member, longest, "signedAgreement");
        if (!text) return tl::unexpected(text.error());
        if (text->empty())
            return tl::unexpected(
                bad_request(fmt::format("\"signedAgreement.{}\" is missing", member)));
        record[member] = *text;
    }
    // The signed agreement must sit below the caller's commercial partner agreements folder, which
    // differs from the drafts folder.
    if (!in_own_area(applicant, record["storagePath"].get<std::string>(),
                     "agreements/commercial-partner/"))
        return tl::unexpected(
            forbidden("The signed agreement is not stored in your agreements folder."));
    // Exactly "application/pdf"; none of the image types accepted for documents qualify.
    if (record["contentType"] != "application/pdf")
        return tl::unexpected(
            bad_request("The signed agreement must be a PDF (\"application/pdf\")."));
    if (!is_sha256_hex(record["sha256"].get<std::string>()))
        return tl::unexpected(
            bad_request("\"signedAgreement.sha256\" must be a lower-case hexadecimal SHA-256"));
    // Any positive finite number is accepted and truncated toward zero to whole milliseconds.
    const json generated_at = signed_record->value("generatedAt", json());
    if (!generated_at.is_number() || !std::isfinite(generated_at.get<double>()) ||
        generated_at.get<double>() <= 0)
        return tl::unexpected(
            bad_request("\"signedAgreement.generatedAt\" must be milliseconds since the epoch"));
    record["generatedAt"] = static_cast<std::int64_t>(generated_at.get<double>());
    // Must be the integer 7, the catalog size; the value is stored as sent after the check.
    const json count = signed_record->value("attachmentCount", json());
    if (!count.is_number_integer() ||
        count.get<std::int64_t>() != static_cast<std::int64_t>(document_keys.size()))
        return tl::unexpected(bad_request("\"signedAgreement.attachmentCount\" must be 7"));
    record["attachmentCount"] = count;
    // The client's manifest digest must equal the digest recomputed over the checked documents in
    // catalog order, tying the signed agreement to those files' digests.
    if (record["attachmentManifestSha256"] != manifest_digest(*documents))
        return tl::unexpected(
            bad_request("The attachment manifest digest does not match the documents."));

    // documentationRemediation travels as a separate Submission field, so it is erased from the
    // stored application members.
    result.application = std::move(*members);
    result.application.erase("documentationRemediation");
    result.application["requiredDocuments"] = std::move(*documents);
    result.application["agreement"] = {{"submission", std::move(*submission)},
                                       {"signedDocument", std::move(record)}};
    return result;
}

}  // namespace lc::api::commercial
