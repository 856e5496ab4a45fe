// Content-security policy of an HTML answer: script hashes and per-response style nonces.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarrowin {

inline constexpr std::string_view kStyleNoncePlaceholder = "__BRIDGE_STYLE_NONCE__";

struct PolicedPage {
    std::string body;    // page with every nonce placeholder filled in
    std::string header;  // Content-Security-Policy value
};

using NonceSource = std::function<std::uint64_t()>;

// A fresh unsigned 64-bit number from the operating system's random source.
std::uint64_t os_random_u64();

// Builds the header from `policy` and fills the page's nonce placeholders.
PolicedPage apply_policy(std::string_view policy, std::string page,
                         const std::vector<std::string>& script_hashes,
                         const NonceSource& next_nonce = os_random_u64);

}  // namespace tarrowin
