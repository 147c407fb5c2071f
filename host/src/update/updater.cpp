/*
 * Drives the update channel. check fetches and parses the manifest, and stores any offer under a
 * fresh handle. download_and_install takes a copy of that offer, downloads its installer into a
 * new private folder, reopens it read-only, verifies the signature and trusted comment through
 * that descriptor and runs the installer from it. release drops an offer. mutex_ guards only
 * offers_ and next_handle_; network, disk and installer work run outside the lock.
 */
#include "update/updater.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "update/installer.hpp"
#include "update/minisign.hpp"

namespace tovra::update {

Updater::Updater(UpdateSettings settings) : settings_(std::move(settings)) {}

tl::expected<std::optional<OfferedUpdate>, std::string> Updater::check(
    const RequestHeaders& headers) {
    // Checked before any network call, so a build without an endpoint never fetches.
    if (settings_.endpoint.empty()) {
        return tl::make_unexpected(std::string{"No update address is configured in this build."});
    }
    // Each step runs only when the previous one succeeded; the first error is returned unchanged.
    auto offer =
        fetch_text(settings_.endpoint, headers)
            .and_then(parse_release_manifest)
            .and_then([&](const ReleaseManifest& manifest) {
                return select_update(manifest, settings_.current_version, settings_.platform_key);
            });
    if (!offer) return tl::make_unexpected(offer.error());
    // No newer release: no handle is used up.
    if (!*offer) return std::nullopt;
    std::lock_guard lock(mutex_);
    // Handles start at 1 and only grow, so a released handle is never handed out again. The map
    // keeps a copy, and the caller gets the moved original.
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
        // The offer is copied under the lock, so a concurrent release() cannot pull it away
        // mid-install; it stays in offers_ afterwards.
        offer = found->second;
    }
    // The file name from the address is later matched against the signed trusted comment.
    auto file_name = file_name_of_address(offer.release.url);
    if (!file_name) return tl::make_unexpected(file_name.error());

    std::error_code error;
    std::filesystem::create_directories(settings_.download_folder, error);
    if (error) {
        return tl::make_unexpected(fmt::format("Unable to prepare {} for the update: {}",
                                               settings_.download_folder.string(),
                                               error.message()));
    }
    // Replaces the folder's permission bits with owner read, write and execute only.
    std::filesystem::permissions(settings_.download_folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    // A fresh folder only this user can enter: nobody can put another file under the name.
    std::string pattern = (settings_.download_folder / "install-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in pattern in place, so pattern then holds the created
    // folder's real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return tl::make_unexpected(fmt::format("Unable to prepare {} for the update: {}",
                                               settings_.download_folder.string(),
                                               std::strerror(errno)));
    }
    // Whatever happens below, the download does not outlive this call.
    struct RemoveOnExit {
        std::filesystem::path path;
        ~RemoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } remove_download{pattern};
    const auto installer = std::filesystem::path{pattern} / "installer.run";

    // O_EXCL and O_NOFOLLOW make the open fail if the name already exists or is a symbolic link;
    // mode 0700 lets the owner execute it.
    const int written =
        ::open(installer.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (written < 0) {
        return tl::make_unexpected(
            fmt::format("Unable to store the update in {}: {}", pattern, std::strerror(errno)));
    }
    // Writes into the descriptor, within settings_.limits (by default 256 MiB and 30 minutes).
    auto downloaded =
        download_file(offer.release.url, headers, written, settings_.limits, observer);
    // close always runs; its failure replaces only a successful result, so an earlier download
    // error stays the reported cause.
    if (::close(written) != 0 && downloaded) {
        downloaded = tl::make_unexpected(
            fmt::format("Unable to store the update: {}", std::strerror(errno)));
    }
    if (!downloaded) return downloaded;

    // From here on the installer is this descriptor: verified through it and run from it.
    const int fd = ::open(installer.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return tl::make_unexpected(
            fmt::format("Unable to read the downloaded update: {}", std::strerror(errno)));
    }
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { ::close(fd); }
    } close_installer{fd};
    auto comment = verify_descriptor_signature(fd, offer.release.signature, settings_.public_key);
    if (!comment) return tl::make_unexpected("The update was refused: " + comment.error());
    // A valid signature is not enough: the comment must also name this file and the offered
    // version.
    if (auto bound = check_release_comment(*comment, *file_name, offer.version); !bound) {
        return tl::make_unexpected("The update was refused: " + bound.error());
    }
    return run_installer(fd, *file_name, {"--passive"});
}

// Offers are dropped only here; download_and_install leaves them in place.
bool Updater::release(std::int64_t handle) {
    std::lock_guard lock(mutex_);
    return offers_.erase(handle) > 0;
}

}  // namespace tovra::update
