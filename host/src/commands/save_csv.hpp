#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tovra::commands {

inline constexpr std::string_view default_file_name = "tovra-reservations.csv";
inline constexpr std::string_view default_stem = "export";
inline constexpr std::string_view default_extension = "csv";
inline constexpr int highest_number = 9999;

// Keeps ASCII letters, digits, '-', '.' and '_'; every other character (one UTF-8 sequence, or
// one stray byte) becomes one '_'. Empty input gives the default file name.
std::string clean_file_name(std::string_view suggested);

struct NameParts {
    std::string stem;
    std::string extension;
};
// Stem = the name without its last extension, extension = the part after the last '.', with
// the defaults where there is none.
NameParts split_file_name(std::string_view cleaned);

// Candidate `attempt` for a cleaned name: 0 is the name itself, 1..9999 are "stem (N).ext" and
// highest_number + 1 is the last resort "stem-PID.ext".
std::string candidate_name(std::string_view cleaned, int attempt, long process_id);

// Opens a new file exclusively: a file descriptor, or -1 with errno set (EEXIST when the name
// is taken). Tests stand in for another program that takes names at the worst moment.
using ExclusiveOpen = std::function<int(const std::filesystem::path&)>;
// O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644.
int open_new_file(const std::filesystem::path& path);

// A file created by create_free_file; the descriptor closes with it.
class CreatedFile {
  public:
    CreatedFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    CreatedFile(CreatedFile&& other) noexcept;
    CreatedFile& operator=(CreatedFile&&) = delete;
    ~CreatedFile();
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_; }
    // Closes now; the error number of a failed close, else 0.
    int close();

  private:
    std::filesystem::path path_;
    int fd_;
};

// Creates the first free candidate in folder, each with O_CREAT | O_EXCL: a name another
// program takes between two attempts is never replaced, the next candidate is tried instead,
// down to the last resort. The error is an errno value (EEXIST when every name is taken).
tl::expected<CreatedFile, int> create_free_file(const std::filesystem::path& folder,
                                                std::string_view cleaned, long process_id,
                                                const ExclusiveOpen& open = open_new_file);

// Locates and prepares Downloads, creates the file under a free name and writes contents byte
// for byte; returns the written path. Errors start with "Unable to locate Downloads: ", "Unable
// to prepare Downloads: " or "Unable to save CSV: ". Main thread (blocking file I/O).
tl::expected<std::filesystem::path, std::string> save_csv(std::string_view suggested,
                                                          std::string_view contents);

// Same, into a given folder (already located).
tl::expected<std::filesystem::path, std::string> save_csv_into(
    const std::filesystem::path& folder, std::string_view suggested, std::string_view contents,
    const ExclusiveOpen& open = open_new_file);

// Creates folder with its missing parents; the error carries "Unable to prepare Downloads: ".
tl::expected<void, std::string> prepare_folder(const std::filesystem::path& folder);

// Reserves a free name in folder for a download the page started: creates the file, empty, so
// that nobody else can take the name; the download then replaces it. Errors start with "Unable
// to prepare Downloads: " or "Unable to save the download: ".
tl::expected<std::filesystem::path, std::string> reserve_download_path_in(
    const std::filesystem::path& folder, std::string_view suggested);
tl::expected<std::filesystem::path, std::string> reserve_download_path(std::string_view suggested);

}  // namespace tovra::commands
