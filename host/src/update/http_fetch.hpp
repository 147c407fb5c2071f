#pragma once

#include <chrono>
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

// What one download may take: beyond either limit it is stopped and refused.
struct DownloadLimits {
    std::uint64_t max_bytes = 0;
    std::chrono::milliseconds max_time{0};
};

// Blocking download, written to the open file descriptor fd (which stays open). Worker thread.
tl::expected<void, std::string> download_file(const std::string& url, const RequestHeaders& headers,
                                              int fd, const DownloadLimits& limits,
                                              const DownloadObserver& observer);

// The last segment of an address's path, decoded ("a/b/setup%201.run?x" -> "setup 1.run").
tl::expected<std::string, std::string> file_name_of_address(std::string_view url);

}  // namespace tovra::update
