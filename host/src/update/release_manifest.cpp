/*
 * Turns the text of a release manifest into a ReleaseManifest and picks the offer for one
 * platform. parse_release_manifest reads the top-level text fields through text_field, insists
 * that the version parses as a semantic version, then requires a "platforms" object whose every
 * entry carries text "url" and "signature". The first bad field ends the parse with a message that
 * names it. select_update compares the manifest version with the running one and only then looks
 * up the platform key.
 */
#include "update/release_manifest.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "update/version.hpp"

namespace tovra::update {
namespace {

using Json = nlohmann::json;

// A missing key and a JSON null count alike: empty text when optional, an error when required.
// Numbers or objects are refused, not converted. "where" follows the field name in messages,
// giving e.g. "url" of platform KEY.
tl::expected<std::string, std::string> text_field(const Json& object, std::string_view name,
                                                  std::string_view where, bool required) {
    auto value = object.find(name);
    if (value == object.end() || value->is_null()) {
        if (!required) return std::string{};
        return tl::make_unexpected(
            fmt::format("The release manifest has no \"{}\"{}.", name, where));
    }
    if (!value->is_string()) {
        return tl::make_unexpected(
            fmt::format("The release manifest's \"{}\"{} must be text.", name, where));
    }
    return value->get<std::string>();
}

}  // namespace

tl::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view json_text) {
    // With exceptions off, malformed JSON comes back as a discarded value instead of throwing. The
    // object check also refuses a top-level array or scalar.
    Json root = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        return tl::make_unexpected(std::string{"The release manifest is not a JSON object."});
    }
    ReleaseManifest manifest;
    auto version = text_field(root, "version", "", true);
    if (!version) return tl::make_unexpected(version.error());
    // The parsed Version is only a check; the text is stored as written, so a prefix such as
    // "v1.2.0" is kept.
    if (auto parsed = parse_version(*version); !parsed) {
        return tl::make_unexpected("The release manifest's version: " + parsed.error());
    }
    manifest.version = *version;
    auto notes = text_field(root, "notes", "", false);
    if (!notes) return tl::make_unexpected(notes.error());
    manifest.notes = *notes;
    auto date = text_field(root, "pub_date", "", false);
    if (!date) return tl::make_unexpected(date.error());
    manifest.pub_date = *date;

    // An empty platforms object passes here; select_update then reports the missing build once a
    // newer version is seen.
    auto platforms = root.find("platforms");
    if (platforms == root.end() || !platforms->is_object()) {
        return tl::make_unexpected(std::string{"The release manifest has no \"platforms\" map."});
    }
    for (const auto& [key, entry] : platforms->items()) {
        const std::string where = fmt::format(" of platform {}", key);
        if (!entry.is_object()) {
            return tl::make_unexpected(
                fmt::format("The release manifest's platform {} must be an object.", key));
        }
        auto url = text_field(entry, "url", where, true);
        if (!url) return tl::make_unexpected(url.error());
        auto signature = text_field(entry, "signature", where, true);
        if (!signature) return tl::make_unexpected(signature.error());
        manifest.platforms.emplace(key, PlatformRelease{*url, *signature});
    }
    return manifest;
}

tl::expected<std::optional<UpdateOffer>, std::string> select_update(
    const ReleaseManifest& manifest, std::string_view current_version,
    std::string_view platform_key) {
    // is_newer_version is false when either side fails to parse, so an unparsable current version
    // yields no offer rather than an error. Example: manifest "1.2.0" against current
    // "1.2.0-beta.1" is newer, because a pre-release sorts first.
    if (!is_newer_version(manifest.version, current_version)) return std::nullopt;
    auto release = manifest.platforms.find(std::string{platform_key});
    if (release == manifest.platforms.end()) {
        return tl::make_unexpected(
            fmt::format("Release {} has no build for {}.", manifest.version, platform_key));
    }
    // pub_date becomes the offer's date, and the platform entry is copied into the offer.
    return UpdateOffer{manifest.version, std::string{current_version}, manifest.pub_date,
                       manifest.notes, release->second};
}

}  // namespace tovra::update
