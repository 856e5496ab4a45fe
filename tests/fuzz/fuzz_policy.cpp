// The security-policy builder on any policy, page and script hashes: with a style-src
// directive every nonce placeholder is filled, with a script-src one the header names the
// hashes it was given.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // policy \0 page \0 hash \0 hash …
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= input.size();) {
        const auto end = std::min(input.find('\0', at), input.size());
        parts.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    if (parts.size() < 2) return 0;
    const std::vector<std::string> hashes(parts.begin() + 2, parts.end());
    std::uint64_t n = 0;
    const auto policed = tarrowin::apply_policy(parts[0], parts[1], hashes, [&n] { return ++n; });
    // Which directives the given policy has (not the header: a hash may hold anything).
    const std::string& policy = parts[0];
    const auto has_directive = [&](std::string_view name) {
        for (std::size_t at = 0; at <= policy.size();) {
            const auto end = std::min(policy.find(';', at), policy.size());
            std::istringstream words(policy.substr(at, end - at));
            std::string first;
            if (words >> first && first == name) return true;
            at = end + 1;
        }
        return false;
    };
    if (has_directive("style-src") &&
        policed.body.find(tarrowin::kStyleNoncePlaceholder) != std::string::npos)
        std::abort();
    if (has_directive("script-src"))
        for (const auto& h : hashes) {
            std::istringstream words(h);
            for (std::string w; words >> w;)
                if (policed.header.find(w) == std::string::npos) std::abort();
        }
    return 0;
}
