// Answers a request of the page's origin from the embedded asset table.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/assets.h"
#include "core/policy.h"

namespace tarrowin {

struct AssetResponse {
    std::string content_type;
    std::string body;
    std::optional<std::string> csp;  // set on HTML answers only
};

// nullopt: nothing to serve (answer with an error and no body).
std::optional<AssetResponse> serve_request(AssetTable table, std::string_view policy,
                                           std::string_view raw_path,
                                           const NonceSource& next_nonce = os_random_u64);

}  // namespace tarrowin
