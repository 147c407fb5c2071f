/*
 * Decides whether an upload to a path inside a user's space fits the folder it lands in.
 * check_upload splits the object name into slash-separated segments and finds the first rule in
 * the table whose folder pattern matches the segments after the owner. It then checks the bare
 * media type against the rule's type set and, when the size is known, against the rule's bounds.
 * Names that match no rule are accepted without checks here. A refusal carries the rule's message
 * and an HTTP-style status.
 */
#include "storage/upload_rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace lc::storage {

namespace {

// The type sets a rule can accept; takes_type gives each its meaning, where images means any type
// that starts with "image/" and has at least one more character.
enum class Types { images, images_or_pdf, pdf, pdf_jpeg_png };

struct Rule {
    // Folder segments after "users/{owner}/"; "*" stands for any one segment. The rule covers
    // every object below that folder, at any depth.
    std::array<std::string_view, 3> folder;
    Types types;
    // Smallest size accepted, in bytes; only the commercial-partner drafts rule sets 1, so an
    // empty file is refused there.
    std::int64_t min_size;
    // nullopt means the rule sets no upper bound.
    std::optional<std::int64_t> max_size;
    std::string_view message;
};

// The texts of the vehicle folders are the ones the editor shows when it refuses a file itself.
// clang-format off
const std::array<Rule, 9> rules{{
    {{"vehicles"}, Types::images, 0, 15 * megabyte,
     "Only image files up to 15 MB can be added to the vehicle gallery."},
    {{"fleet", "*", "pictures"}, Types::images, 0, 15 * megabyte,
     "Only image files up to 15 MB can be added to the vehicle gallery."},
    {{"fleet", "*", "documents"}, Types::images_or_pdf, 0, 20 * megabyte,
     "Vehicle documents must be an image or PDF up to 20 MB."},
    {{"fleet", "*", "other-licenses"}, Types::images_or_pdf, 0, 20 * megabyte,
     "Special-license attachments must be an image or PDF up to 20 MB."},
    {{"logos"}, Types::images, 0, std::nullopt,
     "Company logos must be image files."},
    {{"passenger-app-logos"}, Types::images, 0, std::nullopt,
     "Passenger-app logos must be image files."},
    {{"agreements", "commercial-partner-drafts"}, Types::pdf_jpeg_png, 1, 15 * megabyte,
     "Commercial-partner documents must be PDF, JPEG, or PNG files between 1 byte and 15 MB."},
    {{"agreements", "commercial-partner"}, Types::pdf, 0, 50 * megabyte,
     "The agreement package must be a PDF of at most 50 MB."},
    {{"docs-library"}, Types::images_or_pdf, 0, std::nullopt,
     "Library files must be images or PDF documents."},
}};
// clang-format on

std::vector<std::string_view> segments_of(std::string_view name) {
    // Splits at every '/' and keeps empty segments: "a//b" gives "a", "", "b", and an empty name
    // gives one empty segment.
    std::vector<std::string_view> segments;
    while (true) {
        auto slash = name.find('/');
        segments.push_back(name.substr(0, slash));
        if (slash == std::string_view::npos) return segments;
        name.remove_prefix(slash + 1);
    }
}

// The rule whose folder holds the object, if any.
const Rule* rule_for(std::string_view name) {
    const auto segments = segments_of(name);
    // "users", the owner, then the folder inside the owner's space.
    if (segments.size() < 3 || segments[0] != "users") return nullptr;
    for (const Rule& rule : rules) {
        // Counts the filled slots of the fixed three-slot folder, so {"vehicles"} has depth 1 and
        // {"fleet", "*", "pictures"} has depth 3.
        const auto depth = static_cast<std::size_t>(
            std::count_if(rule.folder.begin(), rule.folder.end(),
                          [](std::string_view segment) { return !segment.empty(); }));
        // The object lies strictly inside the folder: at least one segment follows it.
        if (segments.size() < 2 + depth + 1) continue;
        // Compares each folder slot with the segment at the same position after users/{owner}; for
        // users/u1/fleet/v1/documents/a.pdf the pictures rule fails at the third slot and the
        // documents rule matches on all three.
        bool inside = true;
        for (std::size_t i = 0; i < depth && inside; ++i) {
            inside = rule.folder[i] == "*" || rule.folder[i] == segments[2 + i];
        }
        // The first match wins, but segments are compared whole, so commercial-partner never
        // matches a commercial-partner-drafts path and the order of those two rules does not
        // matter.
        if (inside) return &rule;
    }
    return nullptr;
}

bool takes_type(Types types, const std::string& type) {
    // "image/" alone names no image type.
    const bool image = type.size() > 6 && type.compare(0, 6, "image/") == 0;
    const bool pdf = type == "application/pdf";
    switch (types) {
        case Types::images:
            return image;
        case Types::images_or_pdf:
            return image || pdf;
        case Types::pdf:
            return pdf;
        case Types::pdf_jpeg_png:
            return pdf || type == "image/jpeg" || type == "image/png";
    }
    return false;
}

}  // namespace

std::string bare_media_type(std::string_view content_type) {
    // Cuts at the first ';', or keeps the whole text when there is none, because find then returns
    // npos.
    std::string_view type = content_type.substr(0, content_type.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    std::string out(type);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

tl::expected<void, UploadRefusal> check_upload(std::string_view name, std::string_view content_type,
                                               std::optional<std::int64_t> size) {
    const Rule* rule = rule_for(name);
    if (!rule) return {};
    // Every refusal uses the folder's one message; only the status differs.
    auto refuse = [&](int status) {
        return tl::unexpected(UploadRefusal{status, std::string(rule->message)});
    };
    // The type is checked before the size, so a file of the wrong type that is also too large gets
    // 400, not 413.
    if (!takes_type(rule->types, bare_media_type(content_type))) return refuse(400);
    if (size && rule->max_size && *size > *rule->max_size) return refuse(413);
    // With min_size 0 a zero-length file passes; under the drafts rule size 0 is refused with 400.
    if (size && *size < rule->min_size) return refuse(400);
    return {};
}

}  // namespace lc::storage
