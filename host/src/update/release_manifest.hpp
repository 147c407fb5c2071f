#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tovra::update {

struct PlatformRelease {
    std::string url;        // installer download address
    std::string signature;  // Base64 of the whole .minisig file
};

// latest.json: {version, notes, pub_date, platforms: {key: {url, signature}}}.
struct ReleaseManifest {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::map<std::string, PlatformRelease> platforms;
};

tl::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view json_text);

// What the page is offered.
struct UpdateOffer {
    std::string version;
    std::string current_version;
    std::string date;
    std::string notes;
    PlatformRelease release;
};

// An offer when the manifest is strictly newer than current and names this platform; nothing
// when it is not newer; an error when it is newer but has no build for this platform.
tl::expected<std::optional<UpdateOffer>, std::string> select_update(
    const ReleaseManifest& manifest, std::string_view current_version,
    std::string_view platform_key);

}  // namespace tovra::update
