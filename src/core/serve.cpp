/*
 * Looks up the request's normalized path in the embedded asset table and decodes the asset; an
 * unknown or undecodable asset answers nullopt.
 */
#include "core/serve.h"

namespace tarrowin {

std::optional<AssetResponse> serve_request(AssetTable table, std::string_view policy,
                                           std::string_view raw_path, const NonceSource& next_nonce) {
    const EmbeddedAsset* asset = find_asset(table, normalize_request_path(raw_path));
    if (!asset) return std::nullopt;
    auto body = decode_asset(*asset);
    if (!body) return std::nullopt;
    AssetResponse r{asset->content_type, std::move(*body), std::nullopt};
    // Only keys ending in ".html" go through apply_policy, which rewrites the body with the
    // asset's script hash and sets the CSP header; other assets keep csp empty.
    if (std::string_view(asset->key).ends_with(".html")) {
        std::vector<std::string> hashes;
        if (asset->script_hash) hashes.emplace_back(asset->script_hash);
        auto policed = apply_policy(policy, std::move(r.body), hashes, next_nonce);
        r.body = std::move(policed.body);
        r.csp = std::move(policed.header);
    }
    return r;
}

}  // namespace tarrowin
