#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

namespace tovra::update {

using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

// Update traffic goes over https; plain http is accepted only for loopback hosts (tests).
tl::expected<void, std::string> check_update_address(std::string_view url);

// Blocking GET of a small text document (at most max_bytes). Worker thread.
tl::expected<std::string, std::string> fetch_text(const std::string& url,
                                                  const RequestHeaders& headers,
                                                  std::size_t max_bytes = 1 << 20);

struct DownloadObserver {
    // Once, before the first chunk: the content length when the server names it.
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    // For every chunk written.
    std::function<void(std::size_t chunk_length)> progress;
};

// Blocking download into target (created or replaced). Worker thread.
tl::expected<void, std::string> download_file(const std::string& url, const RequestHeaders& headers,
                                              const std::filesystem::path& target,
                                              const DownloadObserver& observer);

}  // namespace tovra::update
