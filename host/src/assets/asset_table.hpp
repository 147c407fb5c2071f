#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovra::assets {

// One file of the front-end build, Brotli-compressed at build time.
struct AssetEntry {
    std::string_view path;  // URL path, always beginning with "/"
    const std::uint8_t* compressed;
    std::size_t compressed_size;
    std::size_t size;  // decompressed size
};

// The table generated from the front-end build; static storage, read-only, any thread.
std::span<const AssetEntry> embedded_assets();

}  // namespace tovra::assets
