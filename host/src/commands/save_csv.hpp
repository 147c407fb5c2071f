#pragma once

#include <filesystem>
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

// The first free name in folder for a cleaned name: the name itself, then "stem (N).ext" for
// N = 1..9999, then "stem-PID.ext" unchecked. Any entry, even a dangling link, counts as taken.
std::filesystem::path choose_target(const std::filesystem::path& folder, std::string_view cleaned,
                                    long process_id);

// Locates and prepares Downloads, chooses the name and writes contents byte for byte; returns
// the written path. Errors start with "Unable to locate Downloads: ", "Unable to prepare
// Downloads: " or "Unable to save CSV: ". Main thread (blocking file I/O).
tl::expected<std::filesystem::path, std::string> save_csv(std::string_view suggested,
                                                          std::string_view contents);

// Same, into a given folder (already located).
tl::expected<std::filesystem::path, std::string> save_csv_into(const std::filesystem::path& folder,
                                                               std::string_view suggested,
                                                               std::string_view contents);

// Creates folder with its missing parents and chooses the free name for a suggested one; the
// error carries "Unable to prepare Downloads: ".
tl::expected<std::filesystem::path, std::string> free_path_in(const std::filesystem::path& folder,
                                                              std::string_view suggested);

// The free path in Downloads for a suggested name (page-started downloads use it too).
tl::expected<std::filesystem::path, std::string> free_download_path(std::string_view suggested);

}  // namespace tovra::commands
