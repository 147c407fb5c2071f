/*
 * Maps a request path to one entry of the embedded asset table and turns that entry into an
 * HTTP-style response. find_asset percent-decodes the path and tries it, then its .html form, then
 * its /index.html form, and finally the entry document, each by exact binary search over the
 * sorted table. serve_asset decompresses the chosen entry's Brotli bytes and attaches a content
 * type. respond_to_asset_request wraps the result with fixed headers and adds the page policy only
 * on HTML. The table is only read, so the calls share no mutable state.
 */
#include "assets/asset_resolver.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "assets/mime_type.hpp"

namespace tovra::assets {
namespace {

constexpr std::string_view entry_document = "/index.html";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes %XX escapes; malformed escapes stay literal, so they can only miss the table.
std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters, each a hex digit. A '%' in the last two positions,
        // or one followed by a non-hex character, is copied as is: "%2F" becomes '/', but "%G1"
        // and a trailing "%4" stay literal.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// The binary search requires the table to be sorted by path in the same byte order that
// string_view comparison uses; if it is not, existing entries can be missed.
const AssetEntry* lookup(std::span<const AssetEntry> table, std::string_view path) {
    // The generator sorts the table by path.
    auto it = std::lower_bound(
        table.begin(), table.end(), path,
        [](const AssetEntry& entry, std::string_view key) { return entry.path < key; });
    if (it != table.end() && it->path == path) return &*it;
    return nullptr;
}

}  // namespace

const AssetEntry* find_asset(std::span<const AssetEntry> table, std::string_view request_path,
                             const FallbackLog& log) {
    std::string path = percent_decode(request_path);
    // Ensures a leading slash, so "" becomes "/" and "help" becomes "/help" before the candidates
    // are built.
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');

    const std::string with_html = path + ".html";
    // Avoids a doubled slash: "/docs/" gives "/docs/index.html", and "/help" gives
    // "/help/index.html".
    const std::string with_index = (path.back() == '/' ? path : path + "/") + "index.html";
    const std::string* candidates[] = {&path, &with_html, &with_index};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        if (auto* entry = lookup(table, *candidates[i])) return entry;
        // Names the next thing to be tried, for the log line; after the last candidate, that is
        // the entry document.
        const std::string_view next =
            i + 1 < std::size(candidates) ? std::string_view{*candidates[i + 1]} : entry_document;
        if (log) log(fmt::format("[assets] {} not found; trying {}", *candidates[i], next));
    }
    // Returns null only when the entry document itself is absent, which serve_asset turns into its
    // not-found error.
    return lookup(table, entry_document);
}

tl::expected<std::string, std::string> decompress(const AssetEntry& entry) {
    std::string body(entry.size, '\0');
    std::size_t size = entry.size;
    auto result = BrotliDecoderDecompress(entry.compressed_size, entry.compressed, &size,
                                          reinterpret_cast<std::uint8_t*>(body.data()));
    // The buffer is exactly the recorded size, so a decode failure, or a stream that yields fewer
    // bytes than recorded, is reported as damage instead of being served.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.size) {
        return tl::make_unexpected(fmt::format("The embedded file {} is damaged.", entry.path));
    }
    return body;
}

tl::expected<ServedAsset, std::string> serve_asset(std::span<const AssetEntry> table,
                                                   std::string_view request_path,
                                                   const FallbackLog& log) {
    const AssetEntry* entry = find_asset(table, request_path, log);
    if (entry == nullptr) {
        return tl::make_unexpected(
            fmt::format("{} was not found and the entry document {} is missing.", request_path,
                        entry_document));
    }
    return decompress(*entry).map([&](std::string body) {
        return ServedAsset{std::string{entry->path}, content_type_for(entry->path), std::move(body),
                           is_html(entry->path)};
    });
}

AssetResponse respond_to_asset_request(std::span<const AssetEntry> table,
                                       std::string_view request_path,
                                       std::string_view content_security_policy,
                                       const FallbackLog& log) {
    AssetResponse response;
    auto served = serve_asset(table, request_path, log);
    // The status keeps its default 200 on success. Both a missing entry document and a damaged
    // entry become a 404, with the error text as the body.
    if (served) {
        response.content_type = served->content_type;
        response.body = std::move(served->body);
    } else {
        response.status = 404;
        response.content_type = "text/plain; charset=utf-8";
        response.body = served.error();
    }
    response.headers = {{"Content-Type", response.content_type},
                        {"X-Content-Type-Options", "nosniff"},
                        {"Cache-Control", "no-store"}};
    if (served && served->is_html) {
        response.headers.emplace_back("Content-Security-Policy",
                                      std::string{content_security_policy});
    }
    return response;
}

}  // namespace tovra::assets
