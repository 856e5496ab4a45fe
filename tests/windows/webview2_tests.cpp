// The WebView2 adapter's plumbing, driven through the stand-in runtime (WebView2Loader.dll
// built from standin_runtime.cpp, loaded at run time exactly as the real loader would be).
#include <windows.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/config.h"
#include "windows/main_window.h"
#include "windows/webview2_adapter.h"
#include "windows/win_text.h"

using namespace tarrowin;
using nlohmann::json;

namespace {

struct StandIn {
    HMODULE dll = LoadLibraryW(L"WebView2Loader.dll");
    template <class F>
    F fn(const char* name) { return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name))); }
    json record() {
        auto f = fn<int (*)(char*, int)>("StandIn_Record");
        std::string buf(1 << 20, '\0');
        buf.resize(f(buf.data(), static_cast<int>(buf.size())));
        return json::parse(buf);
    }
    json request(const wchar_t* uri) {
        auto f = fn<int (*)(const wchar_t*, char*, int)>("StandIn_Request");
        std::string buf(1 << 21, '\0');
        buf.resize(f(uri, buf.data(), static_cast<int>(buf.size())));
        return json::parse(buf);
    }
    void message(const std::string& text) { fn<void (*)(const wchar_t*)>("StandIn_WebMessage")(to_wide(text).c_str()); }
    void navigation(int phase) { fn<void (*)(int)>("StandIn_Navigation")(phase); }
};

// One web view for the whole test program, as in the executable.
struct Fixture {
    AppConfig config = build_app_config();
    std::vector<std::string> events;
    ShellCallbacks callbacks;
    HWND hwnd = nullptr;
    StandIn standin;
    Fixture() {
        callbacks.setup = [this]() -> std::optional<std::string> { events.push_back("setup"); return std::nullopt; };
        callbacks.page_load = [this](PageLoadEvent e) { events.push_back(e == PageLoadEvent::started ? "started" : "finished"); };
        callbacks.dispatch = [](std::string_view n, const json& a, CommandHost& h) { return dispatch_command(n, a, h); };
        hwnd = create_main_window(config.window);
        set_resize_listener(resize_web_view);
    }
};

Fixture& fixture() {
    static Fixture f;
    static const bool started = [] {
        EXPECT_EQ(start_web_view(f.hwnd, f.config, f.callbacks), std::nullopt);
        return true;
    }();
    (void)started;
    return f;
}

}  // namespace

TEST(WebView2Adapter, CreatesAConfiguredWebViewAndNavigates) {
    Fixture& f = fixture();
    ASSERT_TRUE(f.standin.dll);
    const json r = f.standin.record();
    EXPECT_EQ(r["parentIsWindow"], true);
    EXPECT_NE(r["userDataFolder"].get<std::string>().find("\\Tarrowin\\WebView2"), std::string::npos) << r;
    EXPECT_EQ(r["zoomControl"], false);
    EXPECT_EQ(r["statusBar"], false);
    EXPECT_EQ(r["acceleratorKeys"], false);
    EXPECT_EQ(r["nonClientRegions"], true);
    EXPECT_EQ(r["background"], json({0, 0, 0, 0}));
    RECT c;
    GetClientRect(f.hwnd, &c);
    EXPECT_EQ(r["bounds"], json({0, 0, c.right, c.bottom}));
    EXPECT_EQ(r["navigate"], "http://tarrowin.localhost/index.html");
    EXPECT_EQ(r["filters"], json({"http://tarrowin.localhost/*"}));
    ASSERT_EQ(r["scripts"].size(), 1u);
    const std::string script = r["scripts"][0];
    EXPECT_NE(script.find("__BRIDGE__"), std::string::npos);
    EXPECT_NE(script.find("\"1.1.0\""), std::string::npos);
    EXPECT_EQ(f.events, std::vector<std::string>{"setup"});

    SetWindowPos(f.hwnd, nullptr, 0, 0, 640, 300, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(f.hwnd, &c);
    EXPECT_EQ(f.standin.record()["bounds"], json({0, 0, c.right, c.bottom})) << "the web view follows the window";
}

TEST(WebView2Adapter, ServesThePageOriginFromTheEmbeddedAssets) {
    Fixture& f = fixture();
    for (const wchar_t* uri : {L"http://tarrowin.localhost/", L"http://tarrowin.localhost/chest", L"http://tarrowin.localhost/index.html?x=1"}) {
        const json a = f.standin.request(uri);
        ASSERT_TRUE(a.is_object()) << to_utf8(uri);
        EXPECT_EQ(a["status"], 200);
        const std::string headers = a["headers"];
        EXPECT_NE(headers.find("Content-Type: text/html"), std::string::npos);
        EXPECT_NE(headers.find("\r\nContent-Security-Policy: default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-"), std::string::npos) << headers;
        EXPECT_NE(a["body"].get<std::string>().find("Quillomar(Brimlet免费版)"), std::string::npos);
    }
    const json svg = f.standin.request(L"http://tarrowin.localhost/chest.svg");
    EXPECT_EQ(svg["headers"], "Content-Type: image/svg+xml");
    EXPECT_EQ(svg["body"].get<std::string>().rfind("<?xml", 0), 0u);
    EXPECT_TRUE(f.standin.request(L"https://elsewhere.example/index.html").is_null()) << "other origins are not answered";
}

TEST(WebView2Adapter, BridgeMessagesReachTheDispatcherAndAnswerWithTheirId) {
    Fixture& f = fixture();
    f.standin.message(R"({"id":7,"kind":"invoke","cmd":"is_portable","args":{}})");
    f.standin.message(R"({"id":8,"kind":"invoke","cmd":"nope","args":{}})");
    f.standin.message(R"({"id":9,"kind":"invoke","cmd":"resize_window","args":{"width":300}})");
    f.standin.message(R"({"id":10,"kind":"monitor"})");
    f.standin.message(R"({"id":11,"kind":7})");
    const json posted = f.standin.record()["postedStrings"];
    ASSERT_EQ(posted.size(), 5u) << "every message is answered, as a string the page parses";
    const json a = json::parse(posted[0].get<std::string>()), b = json::parse(posted[1].get<std::string>()),
               c = json::parse(posted[2].get<std::string>()), d = json::parse(posted[3].get<std::string>()),
               e = json::parse(posted[4].get<std::string>());
    EXPECT_EQ(a, json({{"id", 7}, {"ok", true}, {"value", false}}));
    EXPECT_EQ(b["id"], 8);
    EXPECT_EQ(b["ok"], false);
    EXPECT_EQ(c["id"], 9);
    EXPECT_NE(c["error"].get<std::string>().find("height"), std::string::npos) << c;
    EXPECT_EQ(d["id"], 10);
    EXPECT_EQ(d["ok"], true);
    EXPECT_TRUE(d["value"]["scaleFactor"].is_number()) << d;
    EXPECT_GT(d["value"]["size"]["width"].get<int>(), 0) << d;
    EXPECT_EQ(e["id"], 11);
    EXPECT_EQ(e["ok"], false) << "a malformed message gets an error reply";
}

TEST(WebView2Adapter, NavigationEventsDriveThePageLoadCallback) {
    Fixture& f = fixture();
    f.events.clear();
    f.standin.navigation(0);
    f.standin.navigation(1);
    EXPECT_EQ(f.events, (std::vector<std::string>{"started", "finished"}));
}
