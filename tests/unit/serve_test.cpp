// Serving the page's origin from the embedded table, and the policy of HTML answers.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/config.h"
#include "core/serve.h"

using namespace tarrowin;

namespace {

// Digests with SHA-256 and base64-encodes the 32 bytes; EVP_EncodeBlock NUL-terminates its 44
// characters, so the string stops there.
std::string sha256_source(const std::string& text) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_sha256(), nullptr);
    unsigned char b64[128];
    EVP_EncodeBlock(b64, d, static_cast<int>(n));
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

// Takes the text between the '>' that closes the first "<script" tag and the first "</script>",
// which assumes the page has one script.
std::string script_of(const std::string& html) {
    const auto open = html.find('>', html.find("<script"));
    return html.substr(open + 1, html.find("</script>") - open - 1);
}

// The page as the build assembled and embedded it (one document, one script), from the build
// folder.
std::string read_built(const char* rel) {
    // Binary mode keeps the bytes as built, so sizes and contents compare exactly with the served
    // body.
    std::ifstream in(std::string(TARROWIN_BUILD_DIR) + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The static count is shared by all tests, so each call gives a new value starting at 1001, and
// nonces here have four digits, as the size check below assumes.
std::uint64_t counter() {
    static std::uint64_t n = 1000;
    return ++n;
}

// A small table of our own, for the fall-back rules.
struct Packed {
    std::string bytes;
    // n goes in as the buffer's capacity and comes back as the compressed length, which the resize
    // keeps.
    explicit Packed(const std::string& s) {
        bytes.resize(BrotliEncoderMaxCompressedSize(s.size()) + 16);
        size_t n = bytes.size();
        BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, s.size(),
                              reinterpret_cast<const uint8_t*>(s.data()), &n,
                              reinterpret_cast<uint8_t*>(bytes.data()));
        bytes.resize(n);
    }
};

}  // namespace

TEST(Serve, PathsNamingNoAssetGetThePage) {
    const AppConfig config = build_app_config(embedded_assets());
    const std::string page = read_built("frontend/index.html");
    // None of these paths names an asset, including a file name with a trailing slash, so each
    // falls back to the page.
    for (const char* path : {"/", "", "/index.html", "/chest", "/no/such/thing", "/index.html/"}) {
        auto r = serve_request(config.assets, config.policy, path, counter);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->content_type, "text/html") << path;
        EXPECT_TRUE(r->csp) << path;
        // The page's one 22-character placeholder becomes a four-digit nonce, so the body is 18
        // bytes shorter than the built file.
        EXPECT_EQ(r->body.size(), page.size() - std::string("__BRIDGE_STYLE_NONCE__").size() + 4) << path;
    }
}

TEST(Serve, ChestImageIsSvgWithoutPolicy) {
    const AppConfig config = build_app_config(embedded_assets());
    // An escaped dot and a missing leading slash name the same file, and the SVG answer carries no
    // policy.
    for (const char* path : {"/chest.svg", "/chest%2Esvg", "chest.svg"}) {
        auto r = serve_request(config.assets, config.policy, path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->content_type, "image/svg+xml");
        EXPECT_FALSE(r->csp);
        EXPECT_EQ(r->body, read_built("frontend/chest.svg"));
    }
}

TEST(Serve, EachAnswerHasAFreshNonceAndTheScriptHash) {
    const AppConfig config = build_app_config(embedded_assets());
    // Without a counter, serve_request uses its own nonce source, which must still differ from one
    // answer to the next.
    auto a = serve_request(config.assets, config.policy, "/");
    auto b = serve_request(config.assets, config.policy, "/");
    ASSERT_TRUE(a && b);
    const std::regex nonce_attr(R"re(<style nonce="(\d+)">)re");
    std::smatch ma, mb;
    ASSERT_TRUE(std::regex_search(a->body, ma, nonce_attr));
    ASSERT_TRUE(std::regex_search(b->body, mb, nonce_attr));
    EXPECT_NE(ma[1].str(), mb[1].str());
    EXPECT_EQ(a->body.find("__BRIDGE_STYLE_NONCE__"), std::string::npos);

    // The script is served unchanged, so both hashes agree, and that hash must follow 'self'
    // 'unsafe-inline' in script-src.
    const std::string hash = sha256_source(script_of(read_built("frontend/index.html")));
    EXPECT_EQ(hash, sha256_source(script_of(a->body)));
    for (const auto* r : {&a, &b}) {
        const std::string& csp = *(*r)->csp;
        EXPECT_NE(csp.find("script-src 'self' 'unsafe-inline' " + hash + ";"), std::string::npos) << csp;
        EXPECT_NE(csp.find("connect-src 'none'"), std::string::npos);
        EXPECT_NE(csp.find("script-src-attr 'unsafe-inline';"), std::string::npos);
    }
    // The style-src directive carries this answer's own nonce, not another answer's.
    EXPECT_NE(a->csp->find("style-src 'self' 'unsafe-inline' 'nonce-" + ma[1].str() + "';"),
              std::string::npos);
    EXPECT_NE(b->csp->find("'nonce-" + mb[1].str() + "'"), std::string::npos);
}

TEST(Serve, FallbacksAndMissingIndex) {
    // Each entry gives the path, type, packed bytes and packed size, then the unpacked size; 17,
    // 18 and 3 are the lengths of the three texts.
    Packed page("<html>docs</html>"), guide("<html>guide</html>"), css("p{}");
    const EmbeddedAsset table[] = {
        {"/docs.html", "text/html", reinterpret_cast<const unsigned char*>(page.bytes.data()),
         page.bytes.size(), 17, nullptr},
        {"/guide/index.html", "text/html", reinterpret_cast<const unsigned char*>(guide.bytes.data()),
         guide.bytes.size(), 18, nullptr},
        {"/a.css", "text/css", reinterpret_cast<const unsigned char*>(css.bytes.data()), css.bytes.size(), 3,
         nullptr},
    };
    // A path without an extension finds its .html file, and a trailing slash finds that folder's
    // index.html.
    EXPECT_EQ(serve_request(table, kContentSecurityPolicy, "/docs")->body, "<html>docs</html>");
    EXPECT_EQ(serve_request(table, kContentSecurityPolicy, "/guide/")->body, "<html>guide</html>");
    EXPECT_EQ(serve_request(table, kContentSecurityPolicy, "/a.css")->body, "p{}");
    EXPECT_FALSE(serve_request(table, kContentSecurityPolicy, "/a.css")->csp);
    // No "/index.html" in this table: a path naming nothing has no answer at all.
    EXPECT_FALSE(serve_request(table, kContentSecurityPolicy, "/"));
    EXPECT_FALSE(serve_request(table, kContentSecurityPolicy, "/missing"));
}

// Decoding comes before stripping, so "%2Fx" loses its decoded slash; one leading and one trailing
// slash are dropped, an empty path becomes index.html, malformed escapes stay as written, and each
// byte of bad UTF-8 becomes one replacement sequence.
TEST(Serve, PathNormalisation) {
    struct Case {
        const char* raw;
        const char* want;
    } cases[] = {
        {"/", "index.html"},
        {"", "index.html"},
        {"/a/", "a"},
        {"/a//", "a/"},
        {"/%E4%BE%BF%E6%90%BA", "便携"},
        {"/%zz", "%zz"},
        {"/%4", "%4"},
        {"/%FF", "\xEF\xBF\xBD"},
        {"/%E4%BE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"%2Fx", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_request_path(c.raw), c.want) << c.raw;
}

TEST(Policy, NoncePerOccurrenceAndSelfAddedOnce) {
    std::uint64_t n = 0;
    // Each occurrence draws its own nonce; style-src lacked 'self', so it gains that plus one
    // nonce per occurrence, while script-src, which already holds 'self', gains only the hash.
    auto r = apply_policy("style-src 'unsafe-inline'; script-src 'self'",
                          "<a __BRIDGE_STYLE_NONCE__ __BRIDGE_STYLE_NONCE__>", {"'sha256-x'"},
                          [&] { return ++n; });
    EXPECT_EQ(r.body, "<a 1 2>");
    EXPECT_EQ(r.header, "style-src 'unsafe-inline' 'self' 'nonce-1' 'nonce-2'; script-src 'self' 'sha256-x'");
    // With no style-src directive, the placeholder stays in the body and the header stays as
    // given.
    auto none =
        apply_policy("default-src 'none'", "__BRIDGE_STYLE_NONCE__", {"'sha256-x'"}, [&] { return ++n; });
    EXPECT_EQ(none.body, "__BRIDGE_STYLE_NONCE__");  // no style-src: nothing to fill
    EXPECT_EQ(none.header, "default-src 'none'");
}
