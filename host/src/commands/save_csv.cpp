/*
 * Writes a CSV export, or reserves an empty file for a download, in the Downloads folder, creating
 * files only through an exclusive open so that an existing file is not replaced. A suggested name
 * is first reduced to safe ASCII. create_free_file then tries candidate names until one is created
 * and returns a CreatedFile that owns the descriptor. save_csv_into writes the contents through
 * that descriptor and deletes the file if writing or closing fails. The entry points without
 * "_in"/"_into" first locate the folder, then create it if it is missing.
 */
#include "commands/save_csv.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "commands/downloads_folder.hpp"

namespace tovra::commands {
namespace {

// Only these bytes pass through unchanged, so '/', spaces and control bytes all become '_' and a
// cleaned name can never hold a path separator.
bool is_safe_ascii(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Length of the UTF-8 sequence that starts with lead, or 1 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead) {
    // Lead bytes 0xF8-0xFF fall through to the 0xE0 branch and give 1, as do stray continuation
    // bytes 0x80-0xBF; "é" (C3 A9) gives 2.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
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
        // For example, "é.csv" consumes C3 A9 together and gives "_.csv". A lead byte whose next
        // byte is not a continuation consumes only itself, so that next byte is examined on its
        // own.
        std::size_t consumed = 1;
        while (consumed < length && i + consumed < suggested.size() &&
               is_continuation(static_cast<unsigned char>(suggested[i + consumed]))) {
            ++consumed;
        }
        cleaned += '_';
        i += consumed;
    }
    // cleaned is empty only when suggested is empty, since every step appends exactly one
    // character.
    return cleaned.empty() ? std::string{default_file_name} : cleaned;
}

NameParts split_file_name(std::string_view cleaned) {
    // "." and ".." have no usable stem and become export.csv, so ".." tried as candidate 1 is
    // "export (1).csv".
    if (cleaned.empty() || cleaned == "." || cleaned == "..") {
        return {std::string{default_stem}, std::string{default_extension}};
    }
    auto dot = cleaned.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) {
        return {std::string{cleaned}, std::string{default_extension}};
    }
    // "report." gives stem "report" with the default extension; "a.b.csv" gives stem "a.b" and
    // extension "csv".
    auto extension = cleaned.substr(dot + 1);
    return {std::string{cleaned.substr(0, dot)},
            std::string{extension.empty() ? default_extension : extension}};
}

std::string candidate_name(std::string_view cleaned, int attempt, long process_id) {
    // Attempt 0 keeps the cleaned name unsplit: "notes" is tried as "notes", and then as "notes
    // (1).csv".
    if (attempt == 0) return std::string{cleaned};
    auto parts = split_file_name(cleaned);
    if (attempt <= highest_number) {
        return fmt::format("{} ({}).{}", parts.stem, attempt, parts.extension);
    }
    // With process id 4242, attempt 10000 for "data.csv" gives "data-4242.csv".
    return fmt::format("{}-{}.{}", parts.stem, process_id, parts.extension);
}

int open_new_file(const std::filesystem::path& path) {
    // O_NOFOLLOW: a link planted under the name must not redirect the write elsewhere (O_EXCL
    // already refuses one; this says so for the reader).
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

CreatedFile::CreatedFile(CreatedFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

CreatedFile::~CreatedFile() {
    close();
}

int CreatedFile::close() {
    // A second close does nothing and returns 0 because fd_ is already -1; errno is read right
    // after the failed close, before anything can change it.
    if (fd_ < 0) return 0;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

tl::expected<CreatedFile, int> create_free_file(const std::filesystem::path& folder,
                                                std::string_view cleaned, long process_id,
                                                const ExclusiveOpen& open) {
    // Attempts run from 0 through highest_number + 1, which is 10001 candidates in all.
    for (int attempt = 0; attempt <= highest_number + 1; ++attempt) {
        auto path = folder / candidate_name(cleaned, attempt, process_id);
        // open returns -1 with errno set; any error other than a taken name ends the search at
        // once with that errno.
        const int fd = open(path);
        if (fd >= 0) return CreatedFile{std::move(path), fd};
        // "." and ".." exist as folders: EISDIR on some systems, EEXIST on others.
        if (errno != EEXIST && errno != EISDIR) return tl::make_unexpected(errno);
    }
    // Reached only when all 10001 candidates were refused as taken.
    return tl::make_unexpected(EEXIST);
}

tl::expected<void, std::string> prepare_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // Creating a folder that already exists is not an error, so this also passes for an existing
    // Downloads; the check below then confirms the path is a folder.
    std::filesystem::create_directories(folder, error);
    if (error) return tl::make_unexpected("Unable to prepare Downloads: " + error.message());
    if (!std::filesystem::is_directory(folder, error)) {
        return tl::make_unexpected(
            fmt::format("Unable to prepare Downloads: {} is not a folder", folder.string()));
    }
    return {};
}

tl::expected<std::filesystem::path, std::string> reserve_download_path_in(
    const std::filesystem::path& folder, std::string_view suggested) {
    if (auto prepared = prepare_folder(folder); !prepared) {
        return tl::make_unexpected(prepared.error());
    }
    // Uses the default open_new_file. The CreatedFile closes the empty file when it is destroyed
    // at return, and only its path is handed back.
    auto created = create_free_file(folder, clean_file_name(suggested), ::getpid());
    if (!created) {
        return tl::make_unexpected("Unable to save the download: " +
                                   system_error_text(created.error()));
    }
    return created->path();
}

tl::expected<std::filesystem::path, std::string> reserve_download_path(std::string_view suggested) {
    return locate_downloads().and_then([&](const std::filesystem::path& folder) {
        return reserve_download_path_in(folder, suggested);
    });
}

tl::expected<std::filesystem::path, std::string> save_csv_into(const std::filesystem::path& folder,
                                                               std::string_view suggested,
                                                               std::string_view contents,
                                                               const ExclusiveOpen& open) {
    if (auto prepared = prepare_folder(folder); !prepared) {
        return tl::make_unexpected(prepared.error());
    }
    auto created = create_free_file(folder, clean_file_name(suggested), ::getpid(), open);
    if (!created) {
        return tl::make_unexpected("Unable to save CSV: " + system_error_text(created.error()));
    }
    std::size_t written = 0;
    int failure = 0;
    // The loop retries partial writes from where they stopped; EINTR retries the same range, and
    // any other error stops the loop with its errno.
    while (written < contents.size()) {
        auto n = ::write(created->fd(), contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // A close error counts only when writing succeeded, so the first failure is the one reported.
    if (const int closed = created->close(); failure == 0) failure = closed;
    if (failure != 0) {
        // A half-written file would look like a complete export; remove it (it is ours).
        ::unlink(created->path().c_str());
        return tl::make_unexpected("Unable to save CSV: " + system_error_text(failure));
    }
    // The descriptor is already closed here, so the destructor finds fd -1 and does nothing.
    return created->path();
}

tl::expected<std::filesystem::path, std::string> save_csv(std::string_view suggested,
                                                          std::string_view contents) {
    // A failure to locate the folder passes through unchanged, with its "Unable to locate
    // Downloads" text.
    return locate_downloads().and_then([&](const std::filesystem::path& folder) {
        return save_csv_into(folder, suggested, contents);
    });
}

}  // namespace tovra::commands
