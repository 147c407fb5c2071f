/*
 * Table-driven tests for the upload folder rules: each case gives an object name, a content type
 * and a size, and expects either acceptance or the status that check_upload refuses with. The
 * cases sit on both sides of each folder's byte limit and also try wrong types, unknown sizes, and
 * paths that look like a ruled folder without lying inside it. Further tests pin the refusal
 * messages and the normalisation that bare_media_type performs.
 */
#include "storage/upload_rules.hpp"

#include <gtest/gtest.h>

namespace lc::storage {
namespace {

// Short alias so the limits read as 15 * mb, that is 15 × 1048576 bytes.
constexpr std::int64_t mb = megabyte;

TEST(UploadRules, EachFolderTakesItsTypesAndSizes) {
    struct Case {
        std::string name;
        std::string type;
        std::optional<std::int64_t> size;
        int refused;  // 0 when taken, else the status
    };
    // The owner and vehicle segments here are arbitrary; only "fleet" in the first folder position
    // and the folder after the vehicle segment decide which rule applies.
    const std::string fleet = "users/ops@tovra.local/fleet/Mr-Limo-7-ab12cd34";
    // Boundaries are exact: 15 * mb is accepted and 15 * mb + 1 gives 413. Among the look-alike
    // paths, users/u1/vehicles has no segment after the folder, notes is not a ruled fleet
    // subfolder, archive/vehicles puts vehicles one level too deep, and commercial-partner-old
    // differs from commercial-partner as a whole segment, so none of them gets a rule.
    for (const auto& [name, type, size, refused] : std::vector<Case>{
             // Galleries: images of at most 15 × 1024 × 1024 bytes.
             {"users/u1/vehicles/1700-0-front.png", "image/png", 15 * mb, 0},
             {"users/u1/vehicles/1700-0-front.png", "image/png", 15 * mb + 1, 413},
             {"users/u1/vehicles/1700-0-front.png", "Image/JPEG; q=1", 5 * mb, 0},
             {"users/u1/vehicles/1700-0-notes.txt", "text/plain", 10, 400},
             {"users/u1/vehicles/1700-0-x", "image/", 10, 400},
             {fleet + "/pictures/1700-1-side.webp", "image/webp", 15 * mb, 0},
             {fleet + "/pictures/1700-1-side.webp", "image/webp", 16 * mb, 413},
             {fleet + "/pictures/1700-1-page.pdf", "application/pdf", 10, 400},
             // Documents and licences: an image or a PDF of at most 20 MB.
             {fleet + "/documents/fh1/1700-fh1.pdf", "application/pdf", 20 * mb, 0},
             {fleet + "/documents/fh1/1700-fh1.pdf", "application/pdf", 20 * mb + 1, 413},
             {fleet + "/documents/fh1/1700-scan.jpg", "image/jpeg", 1, 0},
             {fleet + "/documents/fh1/1700-fh1.bin", "application/octet-stream", 1, 400},
             {fleet + "/other-licenses/1700-0-permit-p.pdf", "application/pdf", 20 * mb, 0},
             {fleet + "/other-licenses/1700-0-permit-p.pdf", "application/pdf", 25 * mb, 413},
             {fleet + "/other-licenses/1700-0-permit-p.html", "text/html", 1, 400},
             // Logos: images of any size.
             {"users/u1/logos/1700-logo.png", "image/png", 400 * mb, 0},
             {"users/u1/logos/1700-logo.png", "application/octet-stream", 10, 400},
             {"users/u1/passenger-app-logos/1700-app.svg", "image/svg+xml", 10, 0},
             {"users/u1/passenger-app-logos/1700-app.js", "text/javascript", 10, 400},
             // Commercial partners: documents 1 byte to 15 MB, the package a PDF up to 50 MB.
             {"users/a@b.c/agreements/commercial-partner-drafts/p1/signed_w9-1700-w9.pdf",
              "application/pdf", 15 * mb, 0},
             {"users/a@b.c/agreements/commercial-partner-drafts/p1/signed_w9-1700-w9.pdf",
              "application/pdf", 15 * mb + 1, 413},
             {"users/a@b.c/agreements/commercial-partner-drafts/p1/signed_w9-1700-w9.pdf",
              "application/pdf", 0, 400},
             {"users/a@b.c/agreements/commercial-partner-drafts/p1/id-1700-id.gif", "image/gif", 10,
              400},
             {"users/a@b.c/agreements/commercial-partner/1700-package.pdf", "application/pdf",
              50 * mb, 0},
             {"users/a@b.c/agreements/commercial-partner/1700-package.pdf", "application/pdf",
              50 * mb + 1, 413},
             {"users/a@b.c/agreements/commercial-partner/1700-package.png", "image/png", 10, 400},
             // Docs library: an image or a PDF of any size.
             {"users/u1/docs-library/d1", "application/pdf", 300 * mb, 0},
             {"users/u1/docs-library/d1", "text/html", 10, 400},
             // A size not known yet: only the type is checked.
             {"users/u1/vehicles/1700-0-big.png", "image/png", std::nullopt, 0},
             {"users/u1/vehicles/1700-0-big.txt", "text/plain", std::nullopt, 400},
             // Folders without a rule, and names that only look like one, take anything.
             {"users/u1/exports/report.csv", "text/csv", 400 * mb, 0},
             {"users/u1/vehicles", "text/plain", 400 * mb, 0},
             {"users/u1/fleet/v1/notes/n.txt", "text/plain", 400 * mb, 0},
             {"users/u1/archive/vehicles/x.txt", "text/plain", 400 * mb, 0},
             {"users/u1/agreements/commercial-partner-old/x.txt", "text/plain", 400 * mb, 0},
         }) {
        const auto checked = check_upload(name, type, size);
        // An accepted upload maps to 0 so both outcomes compare against the single refused field;
        // the name and type are printed on failure so the failing case can be identified.
        EXPECT_EQ(checked ? 0 : checked.error().status, refused) << name << " " << type;
    }
}

// The message is the rule's own text whatever the cause: three of these cases fail on size with
// 413 and one fails on type with 400.
TEST(UploadRules, RefusalsSayWhatTheFolderTakes) {
    EXPECT_EQ(check_upload("users/u1/vehicles/1-0-a.png", "image/png", 16 * mb).error().message,
              "Only image files up to 15 MB can be added to the vehicle gallery.");
    // The extra tlc level below documents still falls under the documents rule, which covers
    // objects at any depth.
    EXPECT_EQ(
        check_upload("users/u1/fleet/v1/documents/tlc/1-a.txt", "text/plain", 1).error().message,
        "Vehicle documents must be an image or PDF up to 20 MB.");
    EXPECT_EQ(
        check_upload("users/u1/fleet/v1/other-licenses/1-0-l-a.pdf", "application/pdf", 21 * mb)
            .error()
            .message,
        "Special-license attachments must be an image or PDF up to 20 MB.");
    EXPECT_EQ(check_upload("users/a@b.c/agreements/commercial-partner/1-p.pdf", "application/pdf",
                           51 * mb)
                  .error()
                  .message,
              "The agreement package must be a PDF of at most 50 MB.");
}

// The first case traces as: cut at ';' to " Text/HTML ", trim the blanks to "Text/HTML", then
// lower-case to "text/html"; an empty input stays empty.
TEST(UploadRules, BareMediaTypeDropsParametersAndCase) {
    EXPECT_EQ(bare_media_type(" Text/HTML ; charset=x"), "text/html");
    EXPECT_EQ(bare_media_type("application/pdf"), "application/pdf");
    EXPECT_EQ(bare_media_type(""), "");
}

}  // namespace
}  // namespace lc::storage
