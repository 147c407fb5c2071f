/*
 * Keeps storage object names canonical and decides which names and list prefixes an account may
 * touch. validate_object_name rejects keys that are not canonical. owner_folders builds the
 * account's "users/.../" folders from its uid and e-mail, and may_write and may_list test a name
 * or prefix against those folders as plain text. parse_object_path splits a raw request path into
 * a bucket and an optional object name, and decodes each part only after the split.
 */
#include "storage/object_name.hpp"

#include <algorithm>
#include <cctype>

#include "http/parse.hpp"
#include "try.hpp"

namespace lc::storage {

namespace {
// The limit counts bytes, not characters, because name.size() is a byte count; a name of exactly
// 1024 bytes passes.
constexpr std::size_t max_name_bytes = 1024;

// A byte-wise prefix test. substr clamps to the text's length, so a prefix longer than the text
// compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

tl::expected<void, std::string> validate_object_name(std::string_view name) {
    if (name.empty()) return tl::unexpected(std::string("The object name is empty"));
    if (name.size() > max_name_bytes) {
        return tl::unexpected(std::string("The object name is longer than 1024 bytes"));
    }
    // Checks byte by byte for C0 controls and DEL. Bytes of 0x80 and above pass, so UTF-8 names
    // are accepted.
    if (std::any_of(name.begin(), name.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        return tl::unexpected(std::string("The object name contains a control character"));
    }
    // Walks the segments between '/' characters. A leading slash, a trailing slash or "//" yields
    // an empty segment, so "/a", "a/" and "a//b" all fail; "users/u1/../x" fails at its third
    // segment.
    std::string_view rest = name;
    while (true) {
        auto slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (segment.empty()) {
            return tl::unexpected(std::string("The object name has an empty path segment"));
        }
        if (segment == "." || segment == "..") {
            return tl::unexpected(std::string("The object name has a \".\" or \"..\" segment"));
        }
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    return {};
}

// Trims whitespace at both ends, then lower-cases each byte and maps '/' and '\' to '-'. Input
// made only of spaces gives an empty string.
std::string folder_email(std::string_view email) {
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.front()))) email.remove_prefix(1);
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back()))) email.remove_suffix(1);
    std::string out;
    out.reserve(email.size());
    for (unsigned char c : email) {
        out.push_back(c == '/' || c == '\\' ? '-' : static_cast<char>(std::tolower(c)));
    }
    return out;
}

std::vector<std::string> owner_folders(std::string_view uid, std::string_view email) {
    std::vector<std::string> folders;
    // Skips any owner that would not form exactly one segment: an empty one, one containing '/',
    // or "." or "..". An empty e-mail therefore adds nothing, and an e-mail with a '/' adds only
    // its folder_email form.
    auto add = [&](std::string_view owner) {
        if (owner.empty() || owner.find('/') != std::string_view::npos || owner == "." ||
            owner == "..") {
            return;
        }
        std::string folder = "users/" + std::string(owner) + "/";
        // Duplicates are dropped. For example, an e-mail that is already lower-case and has no
        // slash gives the same folder in both of its forms.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    };
    add(uid);
    add(email);
    add(folder_email(email));
    return folders;
}

bool may_write(std::string_view uid, std::string_view email, std::string_view name) {
    if (!validate_object_name(name)) return false;
    for (const auto& folder : owner_folders(uid, email)) {
        // The name must be strictly longer than the folder, so the folder itself ("users/UID1/")
        // is not writable. The name was already validated, so the rest of it holds no "." or ".."
        // segment.
        if (name.size() > folder.size() && starts_with(name, folder)) return true;
    }
    return false;
}

bool may_list(std::string_view uid, std::string_view email, std::string_view prefix) {
    // Prefixes do not go through validate_object_name; only an embedded "/./" or "/../" is refused
    // here.
    if (prefix.find("/./") != std::string_view::npos || prefix.find("/../") != std::string_view::npos) {
        return false;
    }
    for (const auto& folder : owner_folders(uid, email)) {
        // There is no strict-length test here, so the folder itself is a listable prefix.
        if (starts_with(prefix, folder)) return true;
    }
    return false;
}

tl::expected<ObjectPath, std::string> parse_object_path(std::string_view raw_path) {
    constexpr std::string_view lead = "/v0/b/";
    if (!starts_with(raw_path, lead)) return tl::unexpected(std::string("Not a storage path"));
    std::string_view rest = raw_path.substr(lead.size());
    auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) {
        return tl::unexpected(std::string("The storage path names no bucket"));
    }
    // The bucket is decoded on its own, and a decoding error ends the parse through TRY.
    auto bucket = TRY(http::percent_decode(rest.substr(0, slash)));
    rest = rest.substr(slash);
    ObjectPath path{std::move(bucket), std::nullopt};
    // Both "/o" and "/o/" mean the collection, and name stays empty.
    if (rest == "/o" || rest == "/o/") return path;
    if (!starts_with(rest, "/o/")) {
        return tl::unexpected(std::string("The storage path must continue with /o"));
    }
    // The name is decoded after the split, so "%2F" becomes a '/' inside the name instead of a
    // path separator.
    auto name = TRY(http::percent_decode(rest.substr(3)));
    path.name = std::move(name);
    return path;
}

}  // namespace lc::storage
