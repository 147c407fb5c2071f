/*
 * Exercises the Commercial Partner endpoints end to end through the API harness. A fixture seeds
 * two company profiles for one tenant and sends requests as that tenant with a fixed e-mail.
 * application_body builds a fully valid submission: a seven-document manifest in catalog order, a
 * signed-agreement package whose manifest digest is computed from that same manifest, and a
 * signature matching the representative. Each test then changes one thing and checks the status,
 * the stored documents and the company-profile mirror written by the review hook.
 */
#include <gtest/gtest.h>

#include "api/commercial/endpoints.hpp"
#include "api/commercial/submission.hpp"
#include "api/resources/tenant_documents.hpp"
#include "api/testing/api_harness.hpp"

namespace lc::api::commercial {
namespace {

using nlohmann::json;
using test_support::Answer;

// The tenant uid keys the Firestore documents, while the e-mail keys the storage folders the
// agreement paths must sit under.
const std::string company = "COMPANY1";
const std::string email = "admin@hudson.example";

// Sixty-four copies of one hex digit: a well-formed lower-case SHA-256 string, so each document
// can get a distinct digest.
std::string hex_of(char digit) {
    return std::string(64, digit);
}

// Lists every key of document_keys in catalog order, giving each entry a different digest starting
// from '1'.
json manifest() {
    json documents = json::array();
    char digit = '1';
    for (auto key : document_keys)
        documents.push_back({{"key", key},
                             {"fileName", std::string(key) + ".pdf"},
                             {"contentType", "application/pdf"},
                             {"size", 1024},
                             {"sha256", hex_of(digit++)}});
    return documents;
}

// The representative e-mail differs only in letter case from the caller's address, and the
// signature name differs only in letter case from the representative's name; the submission later
// succeeds, so both comparisons ignore case.
json application_body(const std::string& profile = "p1") {
    const json documents = manifest();
    return {{"companyProfileId", profile},
            {"confirmReservationIntakeOnly", true},
            {"confirmStelvoDispatchAuthority", true},
            {"confirmAgreementReview", true},
            {"notes", "Fleet of four"},
            {"documentationRemediation", false},
            {"agreementSubmission",
             {{"legalCompanyName", "Hudson Crown Inc."},
              {"dbaName", "Hudson Crown"},
              {"entityJurisdiction", "New York"},
              {"businessAddress", "1 Main St, New York, NY 10001"},
              {"businessAddressDetails", nullptr},
              {"authorizedRepresentativeName", "Ana María Ortiz"},
              {"authorizedRepresentativeTitle", "President"},
              {"authorizedRepresentativeEmail", "Admin@Hudson.example"},
              {"authorizedRepresentativePhone", "+1 212 555 0100"},
              {"signatureName", "ana maría ortiz"},
              {"signatureDate", "2026-12-16"},
              {"electronicSignatureConsent", true}}},
            {"requiredDocuments", documents},
            {"signedAgreement",
             {{"storagePath", "users/" + email + "/agreements/commercial-partner/1-package.pdf"},
              {"downloadUrl", "http://127.0.0.1/v0/b/x/o/package"},
              {"fileName", "package.pdf"},
              {"contentType", "application/pdf"},
              {"sha256", hex_of('0')},
              {"generatedAt", 1765843200000},
              {"attachmentCount", 7},
              {"attachmentManifestSha256", manifest_digest(documents)}}}};
}

class CommercialTest : public test_support::ApiHarness {
  protected:
    // Mounts only the commercial endpoints; the review hook is added by the tests that need it.
    CommercialTest() : ApiHarness(endpoints()) {}

    // Two profiles let one tenant hold an application per profile at the same time.
    void SetUp() override {
        seed({{"users/" + company + "/company-profiles/p1", {{"name", "Hudson Crown"}}},
              {"users/" + company + "/company-profiles/p2", {{"name", "Crown Black Car"}}}});
    }

    // Every call is made as COMPANY1 with the fixture e-mail, which is the identity the
    // storage-path checks compare against.
    Answer call(const std::string& method, const std::string& path, const json& body = nullptr) {
        return send(api_request(method, path, body), company, email);
    }

    // Builds the raw request by hand because the hook lives under the test prefix, outside the API
    // routes that api_request addresses.
    Answer hook(const json& body) {
        http::Request request;
        request.method = "POST";
        EXPECT_TRUE(http::split_target("/__tovra/test/commercial-partners/review", request));
        request.body = body.dump();
        return answer(std::move(request), true);
    }

    // Reads the stored document directly from the engine, bypassing the API; a missing document
    // gives JSON null.
    json stored(const std::string& path) {
        auto document = engine_->get(path);
        return document ? resources::plain_of_fields(document->fields) : json();
    }
};

// Pins sha256_hex to a fixed digest of "abc" before using it as the reference for manifest_digest.
TEST(CommercialDigest, ManifestDigestIsTheSha256OfTheCompactKeyAndDigestList) {
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Members arrive in mixed order and the first entry has an extra "fileName"; the digest keeps
    // only key and sha256 and keeps the list order.
    const json documents = {{{"fileName", "a.pdf"}, {"sha256", "ff"}, {"key", "filing_receipt"}},
                            {{"key", "ein_verification"}, {"sha256", "ee"}}};
    // Member order is key then sha256, whatever order the entries carry; no white space.
    EXPECT_EQ(
        manifest_digest(documents),
        sha256_hex(
            R"([{"key":"filing_receipt","sha256":"ff"},{"key":"ein_verification","sha256":"ee"}])"));
}

// Each case starts from a fresh valid body, changes one thing, and expects a status together with
// a fragment of the error message.
TEST_F(CommercialTest, SubmissionRefusals) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"an acknowledgement off", [](json& b) { b["confirmAgreementReview"] = false; }, 400,
         "acknowledgements"},
        {"no consent",
         [](json& b) { b["agreementSubmission"]["electronicSignatureConsent"] = false; }, 400,
         "Consent"},
        {"another signer",
         [](json& b) { b["agreementSubmission"]["signatureName"] = "Someone Else"; }, 400,
         "Signature must exactly match “Ana María Ortiz”."},
        {"no title",
         [](json& b) { b["agreementSubmission"]["authorizedRepresentativeTitle"] = "  "; }, 400,
         "authorizedRepresentativeTitle"},
        {"bad date", [](json& b) { b["agreementSubmission"]["signatureDate"] = "12/16/2026"; }, 400,
         "signatureDate"},
        {"another account's e-mail",
         [](json& b) {
             // An address belonging to another account is refused as forbidden (403), not as
             // malformed input.
             b["agreementSubmission"]["authorizedRepresentativeEmail"] = "x@else.example";
         },
         403, "representative e-mail"},
        {"six documents", [](json& b) { b["requiredDocuments"].erase(6); }, 400, "seven"},
        {"out of order",
         [](json& b) { std::swap(b["requiredDocuments"][0], b["requiredDocuments"][1]); }, 400,
         "catalog order"},
        {"a key twice", [](json& b) { b["requiredDocuments"][1]["key"] = "filing_receipt"; }, 400,
         "repeats"},
        {"one byte too large",
         [](json& b) { b["requiredDocuments"][2]["size"] = largest_document + 1; }, 400,
         "between 1 byte and 15 MB"},
        {"empty document", [](json& b) { b["requiredDocuments"][2]["size"] = 0; }, 400,
         "between 1 byte and 15 MB"},
        {"over 40 MB in all",
         [](json& b) {
             // Seven documents of 6 MiB each stay under the single-file cap, but together they
             // make 42 MiB, which is over the 40 MB total.
             for (auto& d : b["requiredDocuments"]) d["size"] = 6 * 1024 * 1024;
         },
         400, "40 MB"},
        {"a text file", [](json& b) { b["requiredDocuments"][0]["contentType"] = "text/plain"; },
         400, "PDF, JPEG or PNG"},
        {"upper-case digest",
         [](json& b) { b["requiredDocuments"][0]["sha256"] = std::string(64, 'A'); }, 400,
         "SHA-256"},
        {"wrong manifest digest",
         [](json& b) { b["signedAgreement"]["attachmentManifestSha256"] = hex_of('1'); }, 400,
         "manifest digest"},
        {"package in another folder",
         [](json& b) {
             // Another user's agreements folder is refused with the same 403 as a path outside the
             // agreements folder.
             b["signedAgreement"]["storagePath"] =
                 "users/other@x.example/agreements/commercial-partner/p.pdf";
         },
         403, "agreements folder"},
        {"package outside the agreements folder",
         [](json& b) { b["signedAgreement"]["storagePath"] = "users/" + email + "/logos/p.pdf"; },
         403, "agreements folder"},
        {"not a PDF package", [](json& b) { b["signedAgreement"]["contentType"] = "image/png"; },
         400, "PDF"},
        {"six attachments counted", [](json& b) { b["signedAgreement"]["attachmentCount"] = 6; },
         400, "must be 7"},
        {"unknown profile", [](json& b) { b["companyProfileId"] = "nope"; }, 404, "not found"},
        {"remediation of nothing", [](json& b) { b["documentationRemediation"] = true; }, 409,
         "remediated"},
    };
    // One shared body per case would carry each change into the next, so the body is rebuilt every
    // time.
    for (const auto& c : cases) {
        json body = application_body();
        c.change(body);
        const Answer answer = call("POST", "commercial-partners/applications", body);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.dump();
        EXPECT_NE(answer.body.value("message", "").find(c.message), std::string::npos)
            << c.what << ": " << answer.body.dump();
    }
    // None of the refused submissions may leave an application behind.
    EXPECT_TRUE(engine_->list("users/" + company + "/commercial-partner-applications").empty());
}

TEST_F(CommercialTest, DraftsNeverKeepSignaturesAndSubmissionDeletesThem) {
    // With no draft the endpoint still answers 200, with "draft" set to null.
    EXPECT_EQ(call("GET", "commercial-partners/drafts/p1").body, json({{"draft", nullptr}}));

    // A draft carries no application id and only two documents, given in reverse catalog order
    // with storage paths inside the drafts folder.
    json body = application_body();
    body["applicationId"] = nullptr;
    body["requiredDocuments"] = json::array();
    for (int index : {3, 0}) {
        json document = manifest()[index];
        document["storagePath"] = "users/" + email + "/agreements/commercial-partner-drafts/p1/" +
                                  document["key"].get<std::string>() + "-1-scan.pdf";
        document["downloadUrl"] = "http://127.0.0.1/download";
        body["requiredDocuments"].push_back(document);
    }
    const Answer saved = call("PUT", "commercial-partners/drafts/p1", body);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const json draft = call("GET", "commercial-partners/drafts/p1").body.at("draft");
    // Checks both the answer to the save and a fresh read, so the blanking happens before storage
    // and not only in the reply.
    for (const json& kept : {saved.body.at("draft"), draft}) {
        EXPECT_EQ(kept["agreementSubmission"]["signatureName"], "");
        EXPECT_EQ(kept["agreementSubmission"]["signatureDate"], "");
        EXPECT_EQ(kept["agreementSubmission"]["electronicSignatureConsent"], false);
        EXPECT_EQ(kept["agreementSubmission"]["legalCompanyName"], "Hudson Crown Inc.");
        // The documents were sent as index 3 then 0, and the saved draft puts them back into
        // catalog order.
        EXPECT_EQ(kept["requiredDocuments"][0]["key"], "filing_receipt")
            << "stored in catalog order";
        EXPECT_EQ(kept["requiredDocuments"].size(), 2u);
    }
    // The raw stored document also has an empty signature name, so the signature never reaches
    // storage.
    EXPECT_EQ(stored("users/" + company +
                     "/commercial-partner-drafts/p1")["agreementSubmission"]["signatureName"],
              "");

    // A draft document in another user's folder is refused like a package in another user's
    // folder.
    json foreign = body;
    foreign["requiredDocuments"][0]["storagePath"] =
        "users/other@x.example/agreements/commercial-partner-drafts/p1/a";
    EXPECT_EQ(call("PUT", "commercial-partners/drafts/p1", foreign).status, 403);
    // A draft can only be saved for a company profile that exists.
    EXPECT_EQ(call("PUT", "commercial-partners/drafts/missing", body).status, 404);

    const Answer submitted = call("POST", "commercial-partners/applications", application_body());
    ASSERT_EQ(submitted.status, 200) << submitted.body.dump();
    EXPECT_EQ(submitted.body["application"]["status"], "pending_review");
    // A first application starts with TLC functions off and payment required.
    EXPECT_EQ(submitted.body["application"]["payment"],
              json({{"tlcFunctionsEnabled", false}, {"status", "payment_required"}}));
    EXPECT_EQ(submitted.body["application"]["companyProfileName"], "Hudson Crown");
    // Submitting deletes the profile's draft in the same commit that writes the application.
    EXPECT_EQ(call("GET", "commercial-partners/drafts/p1").body, json({{"draft", nullptr}}));
}

TEST_F(CommercialTest, ApplicationsAreListedNewestFirstOnePerProfile) {
    // The seeded application keeps a seconds timestamp and points at a profile that was never
    // created; it must still be listed, and sorted after the new ones.
    seed({{"users/" + company + "/commercial-partner-applications/old",
           {{"status", "rejected"}, {"companyProfileId", "p3"}, {"submittedAt", 1700000000}}}});
    ASSERT_EQ(call("POST", "commercial-partners/applications", application_body("p1")).status, 200);
    const Answer second = call("POST", "commercial-partners/applications", application_body("p2"));
    ASSERT_EQ(second.status, 200);
    // A second submission for a profile under review is refused, not duplicated.
    EXPECT_EQ(call("POST", "commercial-partners/applications", application_body("p2")).status, 409);

    const json list = call("GET", "commercial-partners/applications").body.at("applications");
    ASSERT_EQ(list.size(), 3u);
    // The p2 application was submitted last, so it comes first; the old record's seconds become
    // milliseconds far in the past.
    EXPECT_EQ(list[0]["id"], second.body["application"]["id"]);
    EXPECT_EQ(list[1]["companyProfileId"], "p1");
    EXPECT_EQ(list[2]["id"], "old");
    // Another company sees none of them.
    EXPECT_EQ(send(api_request("GET", "commercial-partners/applications"), "COMPANY2")
                  .body["applications"]
                  .size(),
              0u);
}

TEST_F(CommercialTest, ReviewHookExistsOnlyWithTheTestFlag) {
    const std::string id = call("POST", "commercial-partners/applications", application_body())
                               .body["application"]["id"];
    // Without test_hooks set, register_test_hooks returns before adding the route, so the hook
    // path answers 404.
    register_test_hooks(services_);  // the flag is off
    EXPECT_EQ(hook({{"tenantUid", company}, {"applicationId", id}, {"status", "approved"}}).status,
              404);
}

TEST_F(CommercialTest, ReviewDecisionsMirrorOntoTheProfileAndAllowResubmission) {
    services_.test_hooks = true;
    register_test_hooks(services_);
    const std::string id = call("POST", "commercial-partners/applications", application_body())
                               .body["application"]["id"];

    // Rejection records the reviewer's notes and turns off dispatch on the profile.
    Answer rejected = hook({{"tenantUid", company},
                            {"applicationId", id},
                            {"status", "rejected"},
                            {"reviewNotes", "The W-9 is unsigned."}});
    ASSERT_EQ(rejected.status, 200) << rejected.body.dump();
    EXPECT_EQ(rejected.body["application"]["reviewNotes"], "The W-9 is unsigned.");
    EXPECT_EQ(
        stored("users/" + company + "/company-profiles/p1")["commercialPartner"]["dispatchEnabled"],
        false);
    // A status outside the five review statuses is refused with 400.
    EXPECT_EQ(hook({{"tenantUid", company}, {"applicationId", id}, {"status", "bogus"}}).status,
              400);

    // The corrected application replaces the rejected one under the same id.
    const Answer resubmitted = call("POST", "commercial-partners/applications", application_body());
    ASSERT_EQ(resubmitted.status, 200) << resubmitted.body.dump();
    EXPECT_EQ(resubmitted.body["application"]["id"], id);
    // The rejected application's agreement moves into agreementHistory, giving one entry.
    EXPECT_EQ(resubmitted.body["application"]["agreementHistory"].size(), 1u);

    // Approval also sets the payment status, which the profile mirror copies.
    ASSERT_EQ(hook({{"tenantUid", company},
                    {"applicationId", id},
                    {"status", "approved"},
                    {"paymentStatus", "funded"}})
                  .status,
              200);
    const json profile = stored("users/" + company + "/company-profiles/p1");
    // The review rewrites the whole profile document, so the test checks that "name" survived
    // beside the new mirror.
    EXPECT_EQ(profile["name"], "Hudson Crown");
    EXPECT_EQ(profile["commercialPartner"], json({{"status", "approved"},
                                                  {"applicationId", id},
                                                  {"dispatchEligible", true},
                                                  {"dispatchEnabled", true},
                                                  {"paymentStatus", "funded"}}));
    const json list = call("GET", "commercial-partners/applications").body["applications"];
    EXPECT_EQ(list[0]["status"], "approved");
}

}  // namespace
}  // namespace lc::api::commercial
