#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "update/http_fetch.hpp"
#include "update/release_manifest.hpp"

namespace tovra::update {

struct UpdateSettings {
    std::string endpoint;    // address of latest.json; empty: no update channel
    std::string public_key;  // Base64 of the minisign public-key file
    std::string platform_key;
    std::string current_version;
    std::filesystem::path download_folder;  // where installers wait for verification
    // An installer is the host with its front end, a few MiB; anything far larger or slower is
    // not a release.
    DownloadLimits limits{.max_bytes = 256ull << 20, .max_time = std::chrono::minutes{30}};
};

struct OfferedUpdate {
    std::int64_t handle;
    UpdateOffer offer;
};

// The host side of the update channel. check and download_and_install block (network, disk,
// the installer) and are meant for worker threads; every method is thread-safe.
class Updater {
  public:
    explicit Updater(UpdateSettings settings);

    // Fetches the manifest; an offer (with a fresh handle) when a strictly newer release exists.
    tl::expected<std::optional<OfferedUpdate>, std::string> check(const RequestHeaders& headers);

    // Download into a private folder of its own, verify the signature and that its trusted
    // comment names the offered file and version, and run the installer with --passive from the
    // descriptor that was verified. The download is deleted afterwards, and at once when it is
    // refused.
    tl::expected<void, std::string> download_and_install(std::int64_t handle,
                                                         const RequestHeaders& headers,
                                                         const DownloadObserver& observer);

    // Forgets an offer; false when the handle is unknown.
    bool release(std::int64_t handle);

    const UpdateSettings& settings() const { return settings_; }

  private:
    UpdateSettings settings_;
    std::mutex mutex_;
    std::map<std::int64_t, UpdateOffer> offers_;
    std::int64_t next_handle_ = 1;
};

}  // namespace tovra::update
