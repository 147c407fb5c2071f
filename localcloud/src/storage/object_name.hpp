#pragma once
// Object names and who may touch them. Names are keys in the database, never file paths; these
// rules keep them canonical and keep each account inside its own folders.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace lc::storage {

// Refuses empty or over-long names, control characters, and "." or ".." or empty segments.
tl::expected<void, std::string> validate_object_name(std::string_view name);

// The e-mail form used in folder names by some uploads: trimmed, lower-cased, with "/" and "\"
// replaced by "-".
std::string folder_email(std::string_view email);

// "users/{uid}/", "users/{email}/" and "users/{folder_email(email)}/" (no duplicates; the
// e-mail forms only when the account has an e-mail).
std::vector<std::string> owner_folders(std::string_view uid, std::string_view email);

// A name strictly inside one of the account's folders.
bool may_write(std::string_view uid, std::string_view email, std::string_view name);

// A list prefix within one of the account's folders. Prefixes match names as text, so the
// folder's own trailing "/" is required ("users/ab" would also list "users/abc/...").
bool may_list(std::string_view uid, std::string_view email, std::string_view prefix);

struct ObjectPath {
    std::string bucket;
    std::optional<std::string> name;  // absent for the collection ("/o")
};

// Splits a raw (still percent-encoded) "/v0/b/{bucket}/o[/{name}]" path; the name is decoded
// after splitting, so "%2F" inside it stays part of the name.
tl::expected<ObjectPath, std::string> parse_object_path(std::string_view raw_path);

}  // namespace lc::storage
