/*
 * Serves the embedded page's files: normalize_request_path percent-decodes a request path and
 * repairs it to valid UTF-8, find_asset resolves it through fixed fallbacks, and decode_asset
 * Brotli-decodes the hit back to its original bytes.
 */
#include "core/assets.h"

#include <brotli/decode.h>

namespace tarrowin {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 if invalid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t len;
    // These bound only the second byte; lead bytes C0, C1 and F5 and above are refused outright,
    // so overlong forms and values past the Unicode range never pass.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
    }
    return len;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_sequence_length(bytes, i);
        // Each bad byte costs one replacement and one step: E0 80 80 gives three replacements,
        // since E0 needs a second byte of at least A0.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string normalize_request_path(std::string_view raw) {
    if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
    std::string bytes;
    bytes.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Fewer than two bytes after '%', or a non-hex digit, keeps the '%' literal; "/a%20b/"
        // ends as "a b".
        if (raw[i] == '%' && i + 2 < raw.size()) {
            const int h = hex_value(raw[i + 1]), l = hex_value(raw[i + 2]);
            if (h >= 0 && l >= 0) {
                bytes += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        bytes += raw[i];
    }
    std::string path = lossy_utf8(bytes);
    // Both "/" and "" arrive here empty.
    if (path.empty()) return "index.html";
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

const EmbeddedAsset* find_asset(AssetTable table, std::string_view normalized) {
    auto lookup = [&](const std::string& path) -> const EmbeddedAsset* {
        const std::string key = "/" + path;
        for (const auto& a : table)
            if (key == a.key) return &a;
        return nullptr;
    };
    const std::string p(normalized);
    // "docs" tries /docs, /docs.html, /docs/index.html, then /index.html, so nullptr means the
    // table lacks /index.html.
    for (const std::string& candidate : {p, p + ".html", p + "/index.html", std::string("index.html")})
        if (const auto* hit = lookup(candidate)) return hit;
    return nullptr;
}

std::optional<std::string> decode_asset(const EmbeddedAsset& asset) {
    // out_size comes back as the count written; a stream decoding to fewer bytes than recorded is
    // refused as damaged.
    std::string out(asset.original_size, '\0');
    std::size_t out_size = out.size();
    if (BrotliDecoderDecompress(asset.size, asset.data, &out_size,
                                reinterpret_cast<std::uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        out_size != asset.original_size)
        return std::nullopt;
    return out;
}

}  // namespace tarrowin
