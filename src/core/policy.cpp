/*
 * Rewrites a Content-Security-Policy text for one HTML answer. The policy is split into
 * directives, the given script hashes are added to script-src, each style nonce placeholder in the
 * page is replaced by a fresh number, and those numbers are listed as nonces in style-src. The
 * directives are then joined back into the header value. Directives keep their original order, and
 * sources are split on whitespace, so the header's spacing is normalised.
 */
#include "core/policy.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace tarrowin {
namespace {

// One directive of the policy: its first word is the name, and the remaining words are its
// sources.
struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

std::vector<Directive> parse_policy(std::string_view policy) {
    std::vector<Directive> out;
    std::size_t start = 0;
    // The `<=` lets the text after the last ';' be read as a segment too. Empty segments, such as
    // those from a trailing ";" or from ";;", have no first word and are dropped. For example, "a
    // x; b" gives directive a with source x, then directive b with no sources.
    while (start <= policy.size()) {
        std::size_t end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        std::istringstream words{std::string(policy.substr(start, end - start))};
        Directive d;
        if (words >> d.name) {
            for (std::string s; words >> s;) d.sources.push_back(s);
            out.push_back(std::move(d));
        }
        start = end + 1;
    }
    return out;
}

// 'self' is added at most once, and before the extras; the extras themselves are appended without
// any check for duplicates.
void add_self_then(Directive& d, const std::vector<std::string>& extra) {
    if (std::find(d.sources.begin(), d.sources.end(), "'self'") == d.sources.end())
        d.sources.emplace_back("'self'");
    d.sources.insert(d.sources.end(), extra.begin(), extra.end());
}

}  // namespace

std::uint64_t os_random_u64() {
    // libstdc++ backs random_device with getrandom()/urandom on Linux and rand_s on Windows.
    static thread_local std::random_device device;
    // Each thread has its own device, so no lock is needed. The first draw is shifted into the
    // high 32 bits and the second is OR'd into the low bits.
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

PolicedPage apply_policy(std::string_view policy, std::string page,
                         const std::vector<std::string>& script_hashes, const NonceSource& next_nonce) {
    auto directives = parse_policy(policy);
    // With no hashes, script-src stays exactly as written. If the policy has no script-src, the
    // hashes go nowhere.
    for (auto& d : directives)
        if (d.name == "script-src" && !script_hashes.empty()) add_self_then(d, script_hashes);

    for (auto& d : directives) {
        if (d.name != "style-src") continue;
        std::vector<std::string> nonces;
        // Searching resumes just after the inserted nonce, and each placeholder gets its own
        // number. The first style-src directive fills every placeholder, so any later style-src
        // finds none. When the policy has no style-src at all, the placeholders stay in the page.
        for (std::size_t at = page.find(kStyleNoncePlaceholder); at != std::string::npos;
             at = page.find(kStyleNoncePlaceholder, at)) {
            const std::string nonce = std::to_string(next_nonce());
            page.replace(at, kStyleNoncePlaceholder.size(), nonce);
            at += nonce.size();
            nonces.push_back("'nonce-" + nonce + "'");
        }
        if (!nonces.empty()) add_self_then(d, nonces);
    }

    // Example: "default-src 'self'; style-src" with one placeholder and nonce 42 gives
    // "default-src 'self'; style-src 'self' 'nonce-42'".
    std::string header;
    for (const auto& d : directives) {
        if (!header.empty()) header += "; ";
        header += d.name;
        for (const auto& s : d.sources) header += " " + s;
    }
    return {std::move(page), std::move(header)};
}

}  // namespace tarrowin
