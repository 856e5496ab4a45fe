// Embedded page assets: the table the build generates, path lookup and decoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarrowin {

struct EmbeddedAsset {
    const char* key;            // "/index.html"
    const char* content_type;   // "text/html"
    const unsigned char* data;  // brotli stream
    std::size_t size;           // stored (compressed) size
    std::size_t original_size;  // decoded size
    const char* script_hash;    // "'sha256-…'" for HTML with an inline script, else nullptr
};

using AssetTable = std::span<const EmbeddedAsset>;

// The table built into this executable (generated at build time).
AssetTable embedded_assets();

// Steps 1-2 of serving: strip one trailing "/", percent-decode as lossy UTF-8,
// map "" to "index.html", strip one leading "/".
std::string normalize_request_path(std::string_view raw_path);

// Step 3: exact key, then path.html, path/index.html, index.html.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view normalized);

// Brotli-decodes an asset; nullopt when the stream is damaged.
std::optional<std::string> decode_asset(const EmbeddedAsset& asset);

// Replaces invalid UTF-8 sequences by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace tarrowin
