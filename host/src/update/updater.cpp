#include "update/updater.hpp"

#include <fmt/format.h>

#include "update/installer.hpp"
#include "update/minisign.hpp"

namespace tovra::update {

Updater::Updater(UpdateSettings settings) : settings_(std::move(settings)) {}

tl::expected<std::optional<OfferedUpdate>, std::string> Updater::check(
    const RequestHeaders& headers) {
    if (settings_.endpoint.empty()) {
        return tl::make_unexpected(std::string{"No update address is configured in this build."});
    }
    auto offer =
        fetch_text(settings_.endpoint, headers)
            .and_then(parse_release_manifest)
            .and_then([&](const ReleaseManifest& manifest) {
                return select_update(manifest, settings_.current_version, settings_.platform_key);
            });
    if (!offer) return tl::make_unexpected(offer.error());
    if (!*offer) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto handle = next_handle_++;
    offers_.insert_or_assign(handle, **offer);
    return OfferedUpdate{handle, std::move(**offer)};
}

tl::expected<void, std::string> Updater::download_and_install(std::int64_t handle,
                                                              const RequestHeaders& headers,
                                                              const DownloadObserver& observer) {
    UpdateOffer offer;
    {
        std::lock_guard lock(mutex_);
        auto found = offers_.find(handle);
        if (found == offers_.end()) {
            return tl::make_unexpected(
                std::string{"This update offer is no longer available; check for updates again."});
        }
        offer = found->second;
    }
    std::error_code error;
    std::filesystem::create_directories(settings_.download_folder, error);
    if (error) {
        return tl::make_unexpected(fmt::format("Unable to prepare {} for the update: {}",
                                               settings_.download_folder.string(),
                                               error.message()));
    }
    std::filesystem::permissions(settings_.download_folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    const auto installer =
        settings_.download_folder / fmt::format("tovra-company-update-{}.run", handle);
    // Whatever happens below, the downloaded file does not outlive this call.
    struct RemoveOnExit {
        std::filesystem::path path;
        ~RemoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove_download{installer};

    if (auto downloaded = download_file(offer.release.url, headers, installer, observer);
        !downloaded) {
        return downloaded;
    }
    if (auto verified =
            verify_file_signature(installer, offer.release.signature, settings_.public_key);
        !verified) {
        return tl::make_unexpected("The update was refused: " + verified.error());
    }
    std::filesystem::permissions(installer, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error) {
        return tl::make_unexpected("Unable to make the update installer executable: " +
                                   error.message());
    }
    return run_installer(installer, {"--passive"});
}

bool Updater::release(std::int64_t handle) {
    std::lock_guard lock(mutex_);
    return offers_.erase(handle) > 0;
}

}  // namespace tovra::update
