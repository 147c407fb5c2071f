#pragma once
// The folder rules for uploads: which types and sizes each of the workspace's storage folders
// takes. The front end checks the same limits before it uploads; these refuse what slips past
// it (another client, an older build, a file that changed after it was chosen). Folders without
// a rule take any type up to max_object_size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace lc::storage {

// One mebibyte: the "MB" of the workspace's limits (15 MB is 15 × 1024 × 1024 bytes).
inline constexpr std::int64_t megabyte = 1024 * 1024;

struct UploadRefusal {
    int status;           // 400 for a wrong type or an empty file, 413 for a file too large
    std::string message;  // says what the folder takes
};

// Checks an upload of `content_type` to the object `name`; `size` is nullopt while it is not
// known yet (a resumable upload that announced no length), and then only the type is checked.
// `name` is a valid object name inside "users/{owner}/", the owner being one segment.
tl::expected<void, UploadRefusal> check_upload(std::string_view name, std::string_view content_type,
                                               std::optional<std::int64_t> size);

// The media type without parameters, lower-cased: "Image/PNG; q=1" -> "image/png".
std::string bare_media_type(std::string_view content_type);

}  // namespace lc::storage
