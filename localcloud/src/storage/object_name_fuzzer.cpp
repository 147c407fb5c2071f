// Object names from arbitrary bytes. Oracles: a name an account may write always lies strictly
// inside one of its own folders and holds no "." or ".." segment, and a parsed storage path
// re-encodes to a path that parses to the same object.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/parse.hpp"
#include "storage/object_name.hpp"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string uid = "UID1";
    const std::string email = "Owner@Example.com";

    if (lc::storage::may_write(uid, email, input)) {
        bool inside = false;
        for (const auto& folder : lc::storage::owner_folders(uid, email)) {
            inside = inside || (input.size() > folder.size() && input.substr(0, folder.size()) == folder);
        }
        require(inside);
        require(input.find("/../") == std::string_view::npos && input.find("/./") == std::string_view::npos);
        require(input.substr(input.size() >= 3 ? input.size() - 3 : 0) != "/..");
        require(lc::storage::validate_object_name(input).has_value());
    }
    (void)lc::storage::may_list(uid, email, input);
    (void)lc::storage::folder_email(input);

    std::string raw = "/v0/b/bucket/o/" + std::string(input);
    if (auto path = lc::storage::parse_object_path(raw); path && path->name) {
        auto again = lc::storage::parse_object_path("/v0/b/bucket/o/" + lc::http::percent_encode(*path->name));
        require(again && again->name == path->name && again->bucket == "bucket");
    }
    return 0;
}
