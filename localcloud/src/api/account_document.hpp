#pragma once
// Server-side access to the account document users/{uid} (plain JSON fields).

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lc {
struct Services;
}

namespace lc::api {

// The document's fields as plain JSON, or nullopt when it does not exist or cannot be read.
std::optional<nlohmann::json> read_account_document(Services& services, std::string_view uid);

}  // namespace lc::api
