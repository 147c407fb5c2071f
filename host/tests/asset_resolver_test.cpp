/*
 * Tests asset lookup and responses against an in-memory table of Brotli-compressed files.
 * AssetTable compresses each body, keeps the buffers, and builds AssetEntry records that point
 * into them; table() is one shared instance. serve runs find_asset with a logger that collects
 * every fallback line. The cases cover the served path and the number of fallbacks, log wording, a
 * 404 when the entry document is missing, decompression and headers, refusal of damaged data, and
 * content types.
 */
#include "assets/asset_resolver.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/mime_type.hpp"

namespace tovra::assets {
namespace {

// A small table built the way the generator builds it (sorted, Brotli quality 11).
class AssetTable {
  public:
    explicit AssetTable(std::vector<std::pair<std::string, std::string>> files) {
        // Pairs sort by path first, so entries come out in path order.
        std::sort(files.begin(), files.end());
        for (auto& [path, body] : files) {
            // The buffer is sized to Brotli's worst case; the call then shrinks size to the real
            // compressed length, and the resize below keeps just that. Quality 11, window 22.
            std::size_t size = BrotliEncoderMaxCompressedSize(body.size()) + 16;
            std::vector<std::uint8_t> out(size);
            BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, body.size(),
                                  reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                                  out.data());
            out.resize(size);
            paths_.push_back(path);
            compressed_.push_back(std::move(out));
            sizes_.push_back(body.size());
        }
        // Entries are built only after every vector has stopped growing; a growing vector may move
        // its elements, and with them the characters a view would point at.
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            entries_.push_back(
                {paths_[i], compressed_[i].data(), compressed_[i].size(), sizes_[i]});
        }
    }
    std::span<const AssetEntry> entries() const { return entries_; }

  private:
    std::vector<std::string> paths_;
    std::vector<std::vector<std::uint8_t>> compressed_;
    std::vector<std::size_t> sizes_;
    // Views into the three vectors above, which must outlive them and stay unchanged.
    std::vector<AssetEntry> entries_;
};

// Built once on first use and shared by every test; the path with a space exercises
// percent-decoding.
const AssetTable& table() {
    static const AssetTable files{{
        {"/index.html", "<!doctype html><div id=app></div>"},
        {"/assets/index-abc.js", "console.log('app')"},
        {"/assets/app.css", "body{}"},
        {"/docs/legal/commercial-partners/Master Agreement.pdf", "%PDF-1.7"},
        {"/about.html", "about page"},
        {"/help/index.html", "help page"},
    }};
    return files;
}

struct Served {
    std::string path;
    std::vector<std::string> log;
};

Served serve(std::string_view request) {
    Served served;
    auto* entry = find_asset(table().entries(), request,
                             [&](std::string_view line) { served.log.emplace_back(line); });
    // "(none)" marks a lookup that returned null.
    served.path = entry ? std::string{entry->path} : "(none)";
    return served;
}

TEST(AssetLookup, FollowsTheFallbackChainAndLogsEachStep) {
    struct Case {
        std::string_view request, served;
        std::size_t fallbacks;
    };
    // fallbacks counts log lines: "/about" needs one step to "/about.html", "/help" two to
    // "/help/index.html", and an unknown path three before landing on "/index.html". Traversal,
    // encoded dots and an embedded %00 all end there too. The empty request is treated like "/".
    for (auto [request, served, fallbacks] : std::initializer_list<Case>{
             {"/index.html", "/index.html", 0},
             {"/assets/index-abc.js", "/assets/index-abc.js", 0},
             {"/about", "/about.html", 1},
             {"/help", "/help/index.html", 2},
             {"/help/", "/help/index.html", 2},
             {"/", "/index.html", 2},
             {"/reservations/abc123", "/index.html", 3},  // a reload at a deep address
             {"/assets/missing.js", "/index.html", 3},
             {"/docs/legal/commercial-partners/Master%20Agreement.pdf",
              "/docs/legal/commercial-partners/Master Agreement.pdf", 0},
             {"/../../etc/passwd", "/index.html", 3},
             {"/assets/../index.html", "/index.html", 3},
             {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", 3},
             {"/index.html%00.js", "/index.html", 3},
             {"", "/index.html", 2},
         }) {
        auto result = serve(request);
        EXPECT_EQ(result.path, served) << request;
        EXPECT_EQ(result.log.size(), fallbacks) << request;
    }
}

TEST(AssetLookup, LogLinesNameTheMissingPathAndTheNextTry) {
    // Each line names the path that failed and the next candidate.
    auto result = serve("/help");
    ASSERT_EQ(result.log.size(), 2u);
    EXPECT_EQ(result.log[0], "[assets] /help not found; trying /help.html");
    EXPECT_EQ(result.log[1], "[assets] /help.html not found; trying /help/index.html");
}

TEST(AssetLookup, FailsOnlyWhenTheEntryDocumentIsMissing) {
    // With no "/index.html", a direct hit still resolves, a miss gives null, and the response is
    // 404.
    AssetTable without_entry{{{"/assets/a.js", "a"}}};
    EXPECT_EQ(find_asset(without_entry.entries(), "/assets/a.js", {})->path, "/assets/a.js");
    EXPECT_EQ(find_asset(without_entry.entries(), "/other", {}), nullptr);
    auto response =
        respond_to_asset_request(without_entry.entries(), "/other", "default-src 'self'", {});
    EXPECT_EQ(response.status, 404);
}

TEST(AssetResponse, DecompressesAndSetsHeaders) {
    const std::string policy = "default-src 'self'";
    // "/anything" falls back to the entry document. The header vector is compared in order, and
    // only the HTML response carries the policy.
    auto html = respond_to_asset_request(table().entries(), "/anything", policy, {});
    EXPECT_EQ(html.status, 200);
    EXPECT_EQ(html.body, "<!doctype html><div id=app></div>");
    using Header = std::pair<std::string, std::string>;
    EXPECT_EQ(html.headers, (std::vector<Header>{{"Content-Type", "text/html; charset=utf-8"},
                                                 {"X-Content-Type-Options", "nosniff"},
                                                 {"Cache-Control", "no-store"},
                                                 {"Content-Security-Policy", policy}}));

    auto script = respond_to_asset_request(table().entries(), "/assets/index-abc.js", policy, {});
    EXPECT_EQ(script.body, "console.log('app')");
    EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
    for (const auto& [name, value] : script.headers) EXPECT_NE(name, "Content-Security-Policy");
}

TEST(AssetResponse, RefusesDamagedEntries) {
    const std::uint8_t garbage[] = {1, 2, 3, 4};
    // The bytes are not valid Brotli and claim 100 decoded bytes, so serve_asset returns no value.
    const AssetEntry damaged[] = {{"/index.html", garbage, sizeof garbage, 100}};
    EXPECT_FALSE(serve_asset(damaged, "/index.html", {}).has_value());
}

TEST(MimeType, FollowsTheExtensionWithCharsetOnText) {
    struct Case {
        std::string_view path, type;
    };
    // Extensions match regardless of case ("a.JS"); a dot in a folder name ("/assets.d/file") is
    // not an extension; text types carry a UTF-8 charset.
    for (auto [path, type] : std::initializer_list<Case>{
             {"/index.html", "text/html; charset=utf-8"},
             {"/assets/a.JS", "text/javascript; charset=utf-8"},
             {"/assets/a.css", "text/css; charset=utf-8"},
             {"/assets/a.svg", "image/svg+xml; charset=utf-8"},
             {"/assets/a.json", "application/json; charset=utf-8"},
             {"/assets/a.woff2", "font/woff2"},
             {"/assets/a.png", "image/png"},
             {"/docs/a.pdf", "application/pdf"},
             {"/assets/a.wasm", "application/wasm"},
             {"/assets/noextension", "application/octet-stream"},
             {"/assets.d/file", "application/octet-stream"},
         }) {
        EXPECT_EQ(content_type_for(path), type) << path;
    }
}

}  // namespace
}  // namespace tovra::assets
