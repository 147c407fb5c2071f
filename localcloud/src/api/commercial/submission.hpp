#pragma once
// The checks behind a commercial partner application and its draft: the seven documents of the
// catalog, the typed signature, the manifest digest and where the files may live. Pure: the
// endpoints pass in the caller and the stored profile, these functions read only their input.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "api/framework.hpp"

namespace lc::api::commercial {

// The required documents in catalog order; the order numbers the manifest.
inline constexpr std::array<std::string_view, 7> document_keys = {
    "filing_receipt",  "ein_verification", "certificate_of_incorporation", "corporate_authority",
    "signer_photo_id", "signed_w9",        "business_address_proof"};

inline constexpr std::int64_t largest_document = 15 * 1024 * 1024;
inline constexpr std::int64_t largest_document_total = 40 * 1024 * 1024;

// Who sends the request: the storage folders of the account are derived from both.
struct Applicant {
    std::string uid;
    std::string email;
};

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

// SHA-256 of the compact JSON [{"key":…,"sha256":…}, …] of the documents in their order.
std::string manifest_digest(const nlohmann::json& documents);

// The draft to store: known members only, the signature, its date and the consent emptied,
// every document inside the caller's draft folder, in catalog order.
tl::expected<nlohmann::json, ApiError> draft_from_body(const nlohmann::json& body,
                                                       const Applicant& applicant);

// What a submission stores before the server adds status, ids and times: the checked
// confirmations, agreement submission, manifest and signed agreement record.
struct Submission {
    std::string company_profile_id;
    bool documentation_remediation = false;
    nlohmann::json application;  // confirmations, notes, requiredDocuments, agreement
};

tl::expected<Submission, ApiError> submission_from_body(const nlohmann::json& body,
                                                        const Applicant& applicant);

}  // namespace lc::api::commercial
