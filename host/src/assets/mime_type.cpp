/*
 * Derives a Content-Type and an HTML flag from a served path's extension. It uses a fixed table of
 * lowercase extensions and matches them case-insensitively; anything unknown or without an
 * extension is served as application/octet-stream.
 */
#include "assets/mime_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tovra::assets {
namespace {

// Only the last path segment counts, and the text after its last dot is lowercased. "/a/Photo.JPG"
// gives "jpg", while "/v1.2/readme" gives "" because its dot is in a directory name.
std::string lower_extension(std::string_view path) {
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension{name.substr(dot + 1)};
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"map", "application/json; charset=utf-8"},
    {"webmanifest", "application/manifest+json; charset=utf-8"},
    {"svg", "image/svg+xml; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml; charset=utf-8"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"pdf", "application/pdf"},
    {"wasm", "application/wasm"},
}};

}  // namespace

std::string content_type_for(std::string_view path) {
    auto extension = lower_extension(path);
    // A linear scan over the table; an empty extension matches no entry and falls through to the
    // default.
    for (auto [known, type] : types) {
        if (known == extension) return std::string{type};
    }
    return "application/octet-stream";
}

bool is_html(std::string_view path) {
    auto extension = lower_extension(path);
    // This flag decides whether respond_to_asset_request attaches the Content-Security-Policy
    // header.
    return extension == "html" || extension == "htm";
}

}  // namespace tovra::assets
