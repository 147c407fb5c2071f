// Fuzzes the app scheme's path lookup. Oracle: every answer is one of the table's own files
// (never the canary planted on disk beside it), and a self-test proves files are served at all.
#include <brotli/encode.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "assets/asset_resolver.hpp"

namespace {

using tovra::assets::AssetEntry;

struct Fixture {
    std::vector<std::string> paths;
    std::vector<std::string> bodies;
    std::vector<std::vector<std::uint8_t>> compressed;
    std::vector<AssetEntry> table;
    std::string canary;
    std::string dir;

    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    Fixture() {
        std::random_device random;
        canary = "CANARY-" + std::to_string(random()) + std::to_string(random());
        // The canary lives on disk right next to where a served tree would be.
        dir = "/tmp/tovra-asset-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(dir + "/app");
        std::ofstream(dir + "/canary.txt") << canary;
        std::ofstream(dir + "/app/canary.html") << canary;

        const std::pair<std::string, std::string> files[] = {
            {"/about.html", "about page"},
            {"/assets/index-abc.js", "console.log('app')"},
            {"/docs/legal/commercial-partners/Agreement.pdf", "%PDF-1.7"},
            {"/help/index.html", "help page"},
            {"/index.html", "<!doctype html><div id=app></div>"},
        };  // sorted, as the generator writes them
        for (const auto& [path, body] : files) {
            std::size_t size = BrotliEncoderMaxCompressedSize(body.size()) + 16;
            std::vector<std::uint8_t> out(size);
            BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, body.size(),
                                  reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                                  out.data());
            out.resize(size);
            paths.push_back(path);
            bodies.push_back(body);
            compressed.push_back(std::move(out));
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            table.push_back(
                {paths[i], compressed[i].data(), compressed[i].size(), bodies[i].size()});
        }
        // Self-test: the target must serve known files, or the oracle below proves nothing.
        if (serve("/assets/index-abc.js") != "console.log('app')" ||
            serve("/somewhere/else") != bodies[4] || serve("/help") != "help page") {
            std::fprintf(stderr, "self-test failed: the asset lookup serves nothing\n");
            std::abort();
        }
    }

    std::string serve(std::string_view path) const {
        auto response =
            tovra::assets::respond_to_asset_request(table, path, "default-src 'self'", {});
        return response.body;
    }
};

const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& f = fixture();
    const std::string path(reinterpret_cast<const char*>(data), size);
    std::size_t fallbacks = 0;
    auto response = tovra::assets::respond_to_asset_request(f.table, path, "default-src 'self'",
                                                            [&](std::string_view) { ++fallbacks; });
    if (response.body.find(f.canary) != std::string::npos) std::abort();
    bool from_table = false;
    for (const auto& body : f.bodies) from_table = from_table || response.body == body;
    if (response.status != 200 || !from_table || fallbacks > 3) std::abort();
    return 0;
}
