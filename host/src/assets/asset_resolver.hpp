#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "assets/asset_table.hpp"

namespace tovra::assets {

// Receives one debug line per fallback step ("... not found; trying ...").
using FallbackLog = std::function<void(std::string_view line)>;

// Finds the entry for a request path: P, P.html, P/index.html, then /index.html. The path is
// percent-decoded first; only exact table keys match, so nothing outside the table is reachable.
// Returns nullptr only when /index.html itself is missing. Any thread.
const AssetEntry* find_asset(std::span<const AssetEntry> table, std::string_view request_path,
                             const FallbackLog& log);

// Decompresses an entry's bytes.
tl::expected<std::string, std::string> decompress(const AssetEntry& entry);

struct ServedAsset {
    std::string path;  // the table key that answered
    std::string content_type;
    std::string body;
    bool is_html = false;
};

// Resolves and decompresses; the error text names the request path.
tl::expected<ServedAsset, std::string> serve_asset(std::span<const AssetEntry> table,
                                                   std::string_view request_path,
                                                   const FallbackLog& log);

// What the app scheme sends back for a request path.
struct AssetResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // includes Content-Type
};

// Serves a request: Content-Type with charset, nosniff, no-store, and the policy on HTML; a
// 404 text answer only when the entry document itself is missing or damaged.
AssetResponse respond_to_asset_request(std::span<const AssetEntry> table,
                                       std::string_view request_path,
                                       std::string_view content_security_policy,
                                       const FallbackLog& log);

}  // namespace tovra::assets
