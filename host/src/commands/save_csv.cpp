#include "commands/save_csv.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/downloads_folder.hpp"

namespace tovra::commands {
namespace {

bool is_safe_ascii(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Length of the UTF-8 sequence that starts with lead, or 1 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string system_error_text(int error) {
    return std::strerror(error);
}

}  // namespace

std::string clean_file_name(std::string_view suggested) {
    std::string cleaned;
    for (std::size_t i = 0; i < suggested.size();) {
        auto c = static_cast<unsigned char>(suggested[i]);
        if (c < 0x80) {
            cleaned += is_safe_ascii(c) ? static_cast<char>(c) : '_';
            ++i;
            continue;
        }
        // One underscore per character: consume the whole sequence (only its well-formed part).
        std::size_t length = sequence_length(c);
        std::size_t consumed = 1;
        while (consumed < length && i + consumed < suggested.size() &&
               is_continuation(static_cast<unsigned char>(suggested[i + consumed]))) {
            ++consumed;
        }
        cleaned += '_';
        i += consumed;
    }
    return cleaned.empty() ? std::string{default_file_name} : cleaned;
}

NameParts split_file_name(std::string_view cleaned) {
    if (cleaned.empty() || cleaned == "." || cleaned == "..") {
        return {std::string{default_stem}, std::string{default_extension}};
    }
    auto dot = cleaned.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) {
        return {std::string{cleaned}, std::string{default_extension}};
    }
    auto extension = cleaned.substr(dot + 1);
    return {std::string{cleaned.substr(0, dot)},
            std::string{extension.empty() ? default_extension : extension}};
}

std::filesystem::path choose_target(const std::filesystem::path& folder, std::string_view cleaned,
                                    long process_id) {
    auto candidate = folder / std::string{cleaned};
    if (!entry_exists(candidate)) return candidate;
    auto parts = split_file_name(cleaned);
    for (int n = 1; n <= highest_number; ++n) {
        candidate = folder / fmt::format("{} ({}).{}", parts.stem, n, parts.extension);
        if (!entry_exists(candidate)) return candidate;
    }
    return folder / fmt::format("{}-{}.{}", parts.stem, process_id, parts.extension);
}

tl::expected<std::filesystem::path, std::string> free_path_in(const std::filesystem::path& folder,
                                                              std::string_view suggested) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return tl::make_unexpected("Unable to prepare Downloads: " + error.message());
    if (!std::filesystem::is_directory(folder, error)) {
        return tl::make_unexpected(
            fmt::format("Unable to prepare Downloads: {} is not a folder", folder.string()));
    }
    return choose_target(folder, clean_file_name(suggested), ::getpid());
}

tl::expected<std::filesystem::path, std::string> free_download_path(std::string_view suggested) {
    return locate_downloads().and_then(
        [&](const std::filesystem::path& folder) { return free_path_in(folder, suggested); });
}

tl::expected<std::filesystem::path, std::string> save_csv_into(const std::filesystem::path& folder,
                                                               std::string_view suggested,
                                                               std::string_view contents) {
    auto chosen = free_path_in(folder, suggested);
    if (!chosen) return chosen;
    const auto& target = *chosen;
    // O_NOFOLLOW: a link planted under the chosen name must not redirect the write elsewhere.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return tl::make_unexpected("Unable to save CSV: " + system_error_text(errno));
    std::size_t written = 0;
    int failure = 0;
    while (written < contents.size()) {
        auto n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        // A half-written file would look like a complete export; remove it.
        ::unlink(target.c_str());
        return tl::make_unexpected("Unable to save CSV: " + system_error_text(failure));
    }
    return target;
}

tl::expected<std::filesystem::path, std::string> save_csv(std::string_view suggested,
                                                          std::string_view contents) {
    return locate_downloads().and_then([&](const std::filesystem::path& folder) {
        return save_csv_into(folder, suggested, contents);
    });
}

}  // namespace tovra::commands
