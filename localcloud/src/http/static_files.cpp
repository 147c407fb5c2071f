#include "http/static_files.hpp"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace lc::http {

namespace {

// Each segment is checked before it is joined, which keeps the joined path under the root: '..'
// would climb out, and a backslash could be read as a separator by the platform's path type.
bool is_safe_segment(std::string_view segment) {
    return segment != ".." && segment != "." && segment.find('\\') == std::string_view::npos &&
           segment.find('\0') == std::string_view::npos;
}

// Reads the file whole, in binary so bytes pass through unchanged; nullopt when the file cannot be
// opened.
std::optional<std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

}  // namespace

// Linear, case-insensitive search of the table by extension with its leading dot: "x.WOFF2" gives
// font/woff2, and "noext" or an unlisted extension gives application/octet-stream.
std::string_view content_type_for(const std::filesystem::path& file) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".pbf", "application/x-protobuf"},
    };
    // extension() keeps the dot and is empty when the name has none, so it never matches a table
    // entry in that case.
    const std::string extension = file.extension().string();
    for (const auto& [known, type] : types) {
        if (equals_ignoring_case(extension, known)) return type;
    }
    return "application/octet-stream";
}

std::optional<std::filesystem::path> resolve_static_path(const std::filesystem::path& root,
                                                         std::string_view decoded_path) {
    // Only absolute request paths are accepted, so "relative" yields nullopt.
    if (decoded_path.empty() || decoded_path.front() != '/') return std::nullopt;
    std::filesystem::path relative;
    std::string_view rest = decoded_path.substr(1);
    std::string_view last_segment;
    // Example: "/assets//main.js" gives the segments "assets", "" and "main.js". The empty one is
    // skipped, so relative is "assets/main.js" and last_segment is "main.js".
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (segment.empty()) continue;
        if (!is_safe_segment(segment)) return std::nullopt;
        relative /= std::string(segment);
        last_segment = segment;
    }
    // Passing error makes is_regular_file report false on filesystem failures instead of throwing.
    std::error_code error;
    // "/" or a path of only slashes leaves relative empty and goes straight to the index fallback.
    if (!relative.empty()) {
        auto candidate = root / relative;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
        // Paths with an extension name assets: a missing one is a 404, not the app.
        if (last_segment.find('.') != std::string_view::npos) return std::nullopt;
    }
    // Extension-less paths that match no file get the app's index.html. If that file is missing
    // too, the result is a 404.
    auto index = root / "index.html";
    if (std::filesystem::is_regular_file(index, error)) return index;
    return std::nullopt;
}

void register_static_files(Router& router, std::filesystem::path root) {
    // root is captured by value, so the handler keeps its own copy after this function returns.
    Handler handler = [root](std::shared_ptr<Exchange> exchange) {
        const auto& request = exchange->request();
        auto file = resolve_static_path(root, request.path);
        if (!file) {
            exchange->respond(Response::error(404, fmt::format("Not found: {}", request.path)));
            return;
        }
        auto bytes = read_file(*file);
        if (!bytes) {
            exchange->respond(Response::error(500, fmt::format("Unable to read {}", file->string())));
            return;
        }
        auto response = Response::text(200, std::move(*bytes), content_type_for(*file));
        // no-cache makes clients revalidate before reusing a copy, and nosniff stops browsers from
        // overriding the type chosen from the extension.
        response.headers.emplace_back("Cache-Control", "no-cache");
        response.headers.emplace_back("X-Content-Type-Options", "nosniff");
        exchange->respond(std::move(response));
    };
    // HEAD shares the GET handler, so both resolve and read the file the same way.
    router.add("GET", "/*", handler);
    router.add("HEAD", "/*", handler);
}

}  // namespace lc::http
