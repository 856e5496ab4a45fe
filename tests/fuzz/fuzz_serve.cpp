// The page origin's request paths: percent-decoding, the look-up with its fall-backs and the
// answer, on a small table built like the embedded one (brotli streams, an HTML page with a
// script hash and a style nonce placeholder).
#include <brotli/encode.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/serve.h"

namespace {

std::vector<unsigned char> compress(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t n = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &n,
                               out.data()))
        std::abort();
    out.resize(n);
    return out;
}

const std::string kPage =
    "<!doctype html><style nonce=\"__BRIDGE_STYLE_NONCE__\">b{}</style><script>1</script>";
const std::string kSvg = "<?xml version=\"1.0\"?><svg/>";
const std::vector<unsigned char> kPageData = compress(kPage), kSvgData = compress(kSvg);
const tarrowin::EmbeddedAsset kTable[] = {
    {"/index.html", "text/html", kPageData.data(), kPageData.size(), kPage.size(), "'sha256-x'"},
    {"/chest.svg", "image/svg+xml", kSvgData.data(), kSvgData.size(), kSvg.size(), nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    (void)tarrowin::normalize_request_path(path);
    const auto answer = tarrowin::serve_request(kTable, tarrowin::kContentSecurityPolicy, path,
                                                [] { return std::uint64_t{42}; });
    // Every path of the origin is answered: with the icon, or with the page itself.
    if (!answer || answer->body.empty()) std::abort();
    if (answer->content_type == "text/html" &&
        (!answer->csp || answer->body.find("__BRIDGE_STYLE_NONCE__") != std::string::npos))
        std::abort();
    return 0;
}
