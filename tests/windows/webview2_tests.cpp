// The WebView2 adapter's plumbing, driven through the stand-in runtime (WebView2Loader.dll
// built from standin_runtime.cpp, loaded at run time exactly as the real loader would be).
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "test_support.h"
#include "windows/win32_main_window.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"
#include "windows/wv2_adapter.h"
#include "windows/wv2_sdk.h"

using namespace tarrowin;
using nlohmann::json;
using tarrowin::test::pump_for;
using tarrowin::test::wait_until;

namespace {

struct StandIn {
    HMODULE dll = LoadLibraryW(L"WebView2Loader.dll");
    template <class F>
    F fn(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    }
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
    // A string message from the document at `source`.
    void message(const std::string& text, const wchar_t* source = L"http://tarrowin.localhost/index.html") {
        fn<void (*)(const wchar_t*, const wchar_t*, const wchar_t*)>("StandIn_WebMessage")(
            source, to_wide(text).c_str(), nullptr);
    }
    // A message posted as a JSON value, not a string.
    void json_message(const std::string& value) {
        fn<void (*)(const wchar_t*, const wchar_t*, const wchar_t*)>("StandIn_WebMessage")(
            L"http://tarrowin.localhost/index.html", nullptr, to_wide(value).c_str());
    }
    bool navigate(const wchar_t* uri) { return fn<int (*)(const wchar_t*)>("StandIn_Navigate")(uri) != 0; }
    bool new_window(const wchar_t* uri) { return fn<int (*)(const wchar_t*)>("StandIn_NewWindow")(uri) != 0; }
    void process_failed(int kind, int reason) {
        fn<void (*)(int, int)>("StandIn_ProcessFailed")(kind, reason);
    }
    void fail(const char* call, HRESULT hr) { fn<void (*)(const char*, HRESULT)>("StandIn_Fail")(call, hr); }
    void hang(int ms, int every_ms) { fn<void (*)(int, int)>("StandIn_Hang")(ms, every_ms); }
    void browser_exit() { fn<void (*)()>("StandIn_BrowserExit")(); }
    // The navigations the runtime ran, as "uri loaded|cancelled|superseded".
    std::vector<std::string> navigations() {
        const json r = record();
        return r.contains("navigations") ? r["navigations"].get<std::vector<std::string>>()
                                         : std::vector<std::string>{};
    }
    // The memory targets the adapter set, in order.
    std::vector<std::string> memory_targets() {
        const json r = record();
        return r.contains("memoryTarget") ? r["memoryTarget"].get<std::vector<std::string>>()
                                          : std::vector<std::string>{};
    }
    // A record of its own for the next view: what earlier views did is forgotten.
    void reset() { fn<void (*)()>("StandIn_Reset")(); }
    // Work the runtime does later is still to come.
    bool busy() { return fn<int (*)()>("StandIn_Busy")() != 0; }
    std::size_t posted() {
        const json r = record();
        return r.contains("posted") ? r["posted"].size() : 0;
    }
};

// What a test's web view is given, and what it reported.
struct Fixture {
    AppConfig config = build_app_config(embedded_assets());
    std::vector<std::string> events;
    std::vector<std::string> commands;
    std::vector<RendererLoss> losses;
    ShellCallbacks callbacks;
    HWND hwnd = nullptr;
    WebView2View* web = nullptr;  // the window's
    StandIn standin;
    Fixture() {
        callbacks.setup = [this]() -> std::optional<std::string> {
            events.push_back("setup");
            return std::nullopt;
        };
        callbacks.page_load = [this](PageLoadEvent e) {
            events.push_back(e == PageLoadEvent::started ? "started" : "finished");
        };
        callbacks.dispatch = [this](std::string_view n, const json& a, CommandHost& h) {
            commands.emplace_back(n);
            return dispatch_command(n, a, h);
        };
        callbacks.renderer_lost = [this](RendererLoss why) {
            losses.push_back(why);
            return true;
        };
    }
};

// Each test has a web view of its own, in a window of its own, made on this thread (its UI
// thread) in a new environment of the runtime, with the runtime's record started afresh: no
// test reads what another did or depends on what another left, so they pass in any order.
class WebView2Adapter : public testing::Test {
protected:
    void SetUp() override {
        set_platform(windows());  // a failure would be reported through it
        ASSERT_TRUE(f.standin.dll);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        in_apartment_ = true;
        f.standin.reset();
        f.hwnd = create_main_window(f.config.window);
        ASSERT_TRUE(f.hwnd);
        auto view = std::make_unique<WebView2View>(f.config, f.callbacks);
        f.web = view.get();
        give_window_state(f.hwnd, std::move(view));
        ASSERT_EQ(f.web->begin(), std::nullopt);
        f.web->place(f.hwnd);
        ASSERT_TRUE(wait_until("setup and the first page load", [this] { return f.events.size() >= 3; }));
    }
    // As the program ends: the window closed by WM_CLOSE (the view closes while the window is
    // still there and goes with it), and what the runtime still had queued let through inside
    // the apartment.
    void TearDown() override {
        if (f.hwnd && IsWindow(f.hwnd)) SendMessageW(f.hwnd, WM_CLOSE, 0, 0);
        EXPECT_FALSE(f.hwnd && IsWindow(f.hwnd));
        EXPECT_TRUE(wait_until("the runtime's queued work to be done", [this] { return !f.standin.busy(); }));
        test::pump_messages();  // the quit message of WM_DESTROY
        if (in_apartment_) CoUninitialize();
    }
    static Win32Platform& windows() {
        static Win32Platform platform;
        return platform;
    }
    Fixture f;

private:
    bool in_apartment_ = false;
};

}  // namespace

TEST_F(WebView2Adapter, CreatesAConfiguredWebViewAndNavigates) {
    const json r = f.standin.record();
    EXPECT_EQ(r["parentIsWindow"], true);
    EXPECT_NE(r["userDataFolder"].get<std::string>().find("\\Tarrowin\\WebView2"), std::string::npos) << r;
    // Zoom by keys, wheel and pinch off; the other browser keys left to the runtime.
    EXPECT_EQ(r["settings"], json({{"zoomControl", false},
                                   {"statusBar", false},
                                   {"pinchZoom", false},
                                   {"nonClientRegions", true}}));
    EXPECT_EQ(r["externalDrop"], false);
    EXPECT_EQ(r["background"], json({0, 0, 0, 0}));
    EXPECT_EQ(r["backgroundVariable"], "00000000") << "transparent before the controller exists";
    EXPECT_EQ(r["backgroundVariableAtController"], "00000000");
    wchar_t left[32] = {};
    EXPECT_EQ(GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", left, 32), 0u)
        << "programs the overlay starts get the environment it was started with: " << to_utf8(left);
    RECT c;
    GetClientRect(f.hwnd, &c);
    EXPECT_EQ(r["bounds"], json({0, 0, c.right, c.bottom}));
    EXPECT_EQ(r["navigate"], json({"http://tarrowin.localhost/index.html"}));
    EXPECT_EQ(r["navigations"], json({"http://tarrowin.localhost/index.html loaded"}));
    EXPECT_EQ(r["filters"], json({"http://tarrowin.localhost/*"}));
    EXPECT_EQ(r["subscribed"],
              json({"add_WebResourceRequested", "add_WebMessageReceived", "add_NavigationStarting",
                    "add_NavigationCompleted", "add_ProcessFailed", "add_NewWindowRequested"}));
    ASSERT_EQ(r["scripts"].size(), 1u);
    const std::string script = r["scripts"][0];
    EXPECT_NE(script.find("__BRIDGE__"), std::string::npos);
    EXPECT_NE(script.find("\"1.1.0\""), std::string::npos);
    // The window is resizable and the web view covers its border: presses there come back.
    EXPECT_NE(script.find("edgeResize((text) => window.chrome.webview.postMessage(text), 5);"),
              std::string::npos);
    EXPECT_EQ(f.events, (std::vector<std::string>{"setup", "started", "finished"}));
    // Nothing the adapter called was refused, unknown to the runtime, or made off its thread.
    EXPECT_FALSE(r.contains("unimplemented")) << r["unimplemented"];
    EXPECT_FALSE(r.contains("wrongThread")) << r["wrongThread"];
    EXPECT_FALSE(r.contains("failed")) << r["failed"];
    EXPECT_FALSE(r.contains("dropped")) << "posted before a document was there: " << r["dropped"];

    SetWindowPos(f.hwnd, nullptr, 0, 0, 640, 300, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(f.hwnd, &c);
    EXPECT_EQ(f.standin.record()["bounds"], json({0, 0, c.right, c.bottom}))
        << "the web view follows the window";
}

TEST_F(WebView2Adapter, WithoutASingleThreadedApartmentTheRuntimeRefusesAndTheStartFails) {
    // Threads outside any apartment and inside a multi-threaded one, as the real runtime sees them.
    for (DWORD model : {DWORD(-1), DWORD(COINIT_MULTITHREADED)}) {
        std::optional<std::string> error;
        std::thread([&] {
            if (model != DWORD(-1)) CoInitializeEx(nullptr, model);
            WebView2View elsewhere(f.config, f.callbacks);
            error = elsewhere.begin();
            if (model != DWORD(-1)) CoUninitialize();
        }).join();
        ASSERT_TRUE(error.has_value()) << model;
        EXPECT_NE(error->find("CreateCoreWebView2EnvironmentWithOptions: "), std::string::npos) << *error;
        EXPECT_NE(error->find(model == DWORD(-1) ? "0x800401F0" : "0x80010106"), std::string::npos) << *error;
    }
    EXPECT_EQ(f.standin.record()["refused"].size(), 2u);
}

TEST_F(WebView2Adapter, ServesThePageOriginFromTheEmbeddedAssets) {
    for (const wchar_t* uri : {L"http://tarrowin.localhost/", L"http://tarrowin.localhost/chest",
                               L"http://tarrowin.localhost/index.html?x=1"}) {
        const json a = f.standin.request(uri);
        ASSERT_TRUE(a.is_object()) << to_utf8(uri);
        EXPECT_EQ(a["status"], 200);
        const std::string headers = a["headers"];
        EXPECT_NE(headers.find("Content-Type: text/html"), std::string::npos);
        EXPECT_NE(headers.find("\r\nContent-Security-Policy: default-src 'self'; script-src 'self' "
                               "'unsafe-inline' 'sha256-"),
                  std::string::npos)
            << headers;
        EXPECT_NE(a["body"].get<std::string>().find("Quillomar(Brimlet免费版)"), std::string::npos);
    }
    const json svg = f.standin.request(L"http://tarrowin.localhost/chest.svg");
    EXPECT_EQ(svg["headers"], "Content-Type: image/svg+xml");
    EXPECT_EQ(svg["body"].get<std::string>().rfind("<?xml", 0), 0u);
    for (const wchar_t* other :
         {L"https://elsewhere.example/index.html", L"http://tarrowin.localhost.example/index.html",
          L"http://tarrowin.localhost:8080/index.html"})
        EXPECT_TRUE(f.standin.request(other).is_null())
            << to_utf8(other) << ": other origins are not answered";
}

TEST_F(WebView2Adapter, BridgeMessagesReachTheDispatcherAndAnswerWithTheirId) {
    const std::size_t before = f.standin.posted();
    f.commands.clear();
    f.standin.message(R"({"id":7,"kind":"invoke","cmd":"is_portable","args":{}})");
    // The command runs once the runtime's event handler has returned (a command may hold a modal
    // loop, which the runtime does not allow inside its handlers), from the window's queue.
    EXPECT_TRUE(f.commands.empty()) << "ran inside the runtime's event handler";
    EXPECT_EQ(f.standin.posted(), before);
    f.standin.message(R"({"id":8,"kind":"invoke","cmd":"nope","args":{}})");
    f.standin.message(R"({"id":9,"kind":"invoke","cmd":"resize_window","args":{"width":300}})");
    f.standin.message(R"({"id":10,"kind":"monitor"})");
    ASSERT_TRUE(wait_until("the four answers", [&] { return f.standin.posted() == before + 4; }))
        << f.standin.posted() - before;
    EXPECT_EQ(f.commands, (std::vector<std::string>{"is_portable", "nope", "resize_window"}))
        << "in the order they came";
    const json posted = f.standin.record()["posted"];
    ASSERT_EQ(posted.size(), before + 4) << "every message is answered, as a string the page parses";
    const json a = json::parse(posted[before].get<std::string>()),
               b = json::parse(posted[before + 1].get<std::string>()),
               c = json::parse(posted[before + 2].get<std::string>()),
               d = json::parse(posted[before + 3].get<std::string>());
    EXPECT_EQ(a, json({{"id", 7}, {"ok", true}, {"value", false}}));
    EXPECT_EQ(b["id"], 8);
    EXPECT_EQ(b["ok"], false);
    EXPECT_NE(c["error"].get<std::string>().find("height"), std::string::npos) << c;
    EXPECT_EQ(d["id"], 10);
    EXPECT_TRUE(d["value"].contains("scaleFactor")) << d;
}

TEST_F(WebView2Adapter, HostMessagesAnswerThePagesOpenListenCallAndANewPageStartsAfresh) {
    const auto posted_since = [&](std::size_t before) {
        std::vector<json> out;
        const json posted = f.standin.record()["posted"];
        for (std::size_t i = before; i < posted.size(); ++i)
            out.push_back(json::parse(posted[i].get<std::string>()));
        return out;
    };
    // Messages are answered from the window's queue in the order they came: once a monitor call
    // sent after them is answered, so are they (or they are held). The monitor answers, ids from
    // 900 on, are left out.
    int marker = 900;
    const auto answered_since = [&](std::size_t before) {
        const int id = marker++;
        f.standin.message(json{{"id", id}, {"kind", "monitor"}}.dump());
        EXPECT_TRUE(wait_until("the answer to monitor call " + std::to_string(id), [&] {
            const auto since = posted_since(before);
            return !since.empty() && since.back()["id"] == id;
        }));
        auto out = posted_since(before);
        std::erase_if(out, [](const json& j) { return j["id"] >= 900; });
        return out;
    };
    const auto message = [](int id, const char* name, const json& value) {
        return json{{"id", id}, {"ok", true}, {"value", {{"name", name}, {"value", value}}}};
    };
    // A notice sent before the page listens waits for its call.
    f.web->messages().post("notice", "热键被占用");
    std::size_t before = f.standin.posted();
    f.standin.message(R"({"id":21,"kind":"listen"})");
    EXPECT_EQ(answered_since(before), std::vector<json>{message(21, "notice", "热键被占用")});

    // Nothing waiting: the call stays open, unanswered, until the host has a message.
    before = f.standin.posted();
    f.standin.message(R"({"id":22,"kind":"listen"})");
    EXPECT_TRUE(answered_since(before).empty());
    f.web->messages().set_state("click_through", true);
    EXPECT_EQ(answered_since(before), std::vector<json>{message(22, "click_through", true)});

    // A new document: the old one's open call is dropped (its id may be the new page's), and
    // the new page is told the state again. The old page's next call, still in the window's
    // queue when the new document starts, is neither answered nor held.
    before = f.standin.posted();
    f.standin.message(R"({"id":23,"kind":"listen"})");
    EXPECT_TRUE(answered_since(before).empty());
    f.standin.message(R"({"id":24,"kind":"listen"})");
    EXPECT_TRUE(f.standin.navigate(L"http://tarrowin.localhost/index.html"));
    f.web->messages().post("notice", "新页面");
    EXPECT_TRUE(answered_since(before).empty());
    f.standin.message(R"({"id":1,"kind":"listen"})");
    f.standin.message(R"({"id":2,"kind":"listen"})");
    EXPECT_EQ(answered_since(before),
              (std::vector<json>{message(1, "click_through", true), message(2, "notice", "新页面")}));
}

TEST_F(WebView2Adapter, MalformedMessagesAreAnsweredWithoutHarm) {
    RECT size;
    GetClientRect(f.hwnd, &size);
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string cases[] = {
        "",
        "not json",
        "null",
        "[]",
        "\"text\"",
        "{}",
        R"({"id":1})",
        R"({"id":2,"kind":7})",
        R"({"id":3,"kind":"invoke"})",
        R"({"id":4,"kind":"invoke","cmd":["close_window"]})",
        R"({"id":5,"kind":"invoke","cmd":"copy_to_clipboard","args":[1,2]})",
        R"({"id":6,"kind":"invoke","cmd":"copy_to_clipboard","args":{"value":{"nested":[[[{}]]]}}})",
        R"({"id":7,"kind":"invoke","cmd":"resize_window","args":{"width":1e400,"height":10}})",
        R"({"id":8,"kind":"invoke","cmd":"resize_window","args":{"width":-0,"height":10}})",
        R"({"id":9,"kind":"teleport"})",
        "{\"id\":10,\"kind\":\"invoke\",\"cmd\":\"open_url\",\"args\":{\"url\":\"\xff\xfe\"}}",
        "{\"id\":11,\"kind\":\"invoke\",\"cmd\":\"close_window\",\"args\":" + deep + "}",
        deep,
    };
    for (const std::string& text : cases) {
        const std::size_t before = f.standin.posted();
        f.standin.message(text);
        ASSERT_TRUE(wait_until("an answer", [&] { return f.standin.posted() > before; }))
            << text.substr(0, 80);
        const json posted = f.standin.record()["posted"];
        ASSERT_EQ(posted.size(), before + 1) << text.substr(0, 80);
        const json reply = json::parse(posted[before].get<std::string>(), nullptr, false);
        ASSERT_TRUE(reply.is_object()) << text.substr(0, 80);
        EXPECT_EQ(reply["ok"], false) << text.substr(0, 80) << " -> " << reply;
        EXPECT_TRUE(reply["error"].is_string()) << reply;
    }
    // Posted as a JSON value instead of a string: not the shared script's, dropped unanswered.
    const std::size_t before = f.standin.posted();
    f.standin.json_message(R"({"id":12,"kind":"invoke","cmd":"close_window"})");
    pump_for(std::chrono::milliseconds(300));
    EXPECT_EQ(f.standin.posted(), before);
    RECT after;
    GetClientRect(f.hwnd, &after);
    EXPECT_TRUE(IsWindow(f.hwnd));
    EXPECT_TRUE(EqualRect(&size, &after)) << "the window kept its size";
}

TEST_F(WebView2Adapter, MessagesFromAnyOtherDocumentRunNothing) {
    f.commands.clear();
    for (const wchar_t* source :
         {L"https://evil.example/", L"http://tarrowin.localhost.evil.example/", L"about:blank", L""}) {
        const std::size_t before = f.standin.posted();
        f.standin.message(R"({"id":1,"kind":"invoke","cmd":"close_window","args":{}})", source);
        ASSERT_TRUE(wait_until("the refusal", [&] { return f.standin.posted() > before; }))
            << to_utf8(source);
        const json posted = f.standin.record()["posted"];
        ASSERT_EQ(posted.size(), before + 1);
        EXPECT_EQ(
            json::parse(posted[before].get<std::string>()),
            json({{"id", 1}, {"ok", false}, {"error", "bridge refused: page is not of the app origin"}}));
    }
    EXPECT_TRUE(f.commands.empty());
    EXPECT_TRUE(IsWindow(f.hwnd));
}

TEST_F(WebView2Adapter, NavigationsAwayFromTheAppOriginAreCancelled) {
    f.events.clear();
    for (const wchar_t* away : {L"https://example.org/", L"http://tarrowin.localhost.example/",
                                L"file:///C:/windows/win.ini", L"http://tarrowin.localhost:8080/index.html"})
        EXPECT_FALSE(f.standin.navigate(away)) << to_utf8(away);
    EXPECT_TRUE(f.events.empty()) << "a cancelled navigation is no page load";
    EXPECT_TRUE(f.standin.navigate(L"http://tarrowin.localhost/index.html"));
    EXPECT_EQ(f.events, (std::vector<std::string>{"started", "finished"}));
}

TEST_F(WebView2Adapter, NewWindowsAreRefused) {
    EXPECT_FALSE(f.standin.new_window(L"https://example.org/"));
    EXPECT_FALSE(f.standin.new_window(L"http://tarrowin.localhost/index.html"));
}

TEST_F(WebView2Adapter, ALostRendererIsReportedAndThePageLoadedAgain) {
    using L = RendererLoss;
    struct Case {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind;
        COREWEBVIEW2_PROCESS_FAILED_REASON reason;
        std::optional<L> loss;  // none: not the page's renderer, nothing to do
    } cases[] = {
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
         L::crashed},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
         COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY, L::memory_limit},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
         COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED, L::ended},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
         COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE, L::unresponsive},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
         std::nullopt},
        // A frame's own renderer: the top document stays (and the page has no frames).
        {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
         COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, std::nullopt},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
         COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, std::nullopt},
    };
    for (const auto& c : cases) {
        f.losses.clear();
        f.events.clear();
        const std::size_t navigations = f.standin.record()["navigate"].size();
        f.standin.process_failed(c.kind, c.reason);
        if (c.loss)
            EXPECT_TRUE(wait_until("the page loaded again", [&] { return f.events.size() >= 2; }))
                << c.kind << "/" << c.reason;
        else pump_for(std::chrono::milliseconds(300));  // nothing to wait for: nothing is done
        const json r = f.standin.record();
        if (c.loss) {
            EXPECT_EQ(f.losses, std::vector<L>{*c.loss}) << c.kind << "/" << c.reason;
            ASSERT_EQ(r["navigate"].size(), navigations + 1) << "the page is loaded afresh";
            EXPECT_EQ(r["navigate"].back(), "http://tarrowin.localhost/index.html");
            EXPECT_EQ(f.events, (std::vector<std::string>{"started", "finished"}));
        } else {
            EXPECT_TRUE(f.losses.empty()) << c.kind;
            EXPECT_EQ(r["navigate"].size(), navigations);
        }
    }
}

// Every report of a hang asks to reload here (the fixture's rule always reloads), yet a load on
// its way is never superseded: while the renderer hangs it cannot complete, and a second
// Navigate would make the runtime complete the first as cancelled. A cancelled completion is
// no loaded page; the page counts as loaded once the one load completes, after the hang.
TEST_F(WebView2Adapter, WhileALoadIsOnItsWayNoOtherIsAskedForAndOnlyASuccessfulOneCounts) {
    f.events.clear();
    f.losses.clear();
    const std::size_t navigate_calls = f.standin.record()["navigate"].size();
    const std::size_t navigations = f.standin.navigations().size();
    f.standin.hang(1500, 100);
    ASSERT_TRUE(wait_until(
        "five reports of the hang", [&] { return f.losses.size() >= 5; }, std::chrono::seconds(3)))
        << "reported again and again";
    EXPECT_EQ(f.standin.record()["navigate"].size(), navigate_calls + 1) << "one load asked for";
    EXPECT_EQ(f.events, std::vector<std::string>{"started"}) << "nothing has loaded while it hangs";
    ASSERT_TRUE(wait_until("the page loaded after the hang", [&] { return f.events.size() >= 2; }));
    pump_for(std::chrono::milliseconds(300));  // and nothing more
    EXPECT_EQ(f.events, (std::vector<std::string>{"started", "finished"}));
    const auto ran = f.standin.navigations();
    EXPECT_EQ(std::vector<std::string>(ran.begin() + static_cast<std::ptrdiff_t>(navigations), ran.end()),
              std::vector<std::string>{"http://tarrowin.localhost/index.html loaded"});
}

// The runtime places its tooltips and context menu from where it last heard the window was.
TEST_F(WebView2Adapter, HearsOfEveryMoveOfTheWindow) {
    const auto moves = [this] { return f.standin.record().value("parentMoved", 0); };
    const int before = moves();
    RECT r{};
    GetWindowRect(f.hwnd, &r);
    SetWindowPos(f.hwnd, nullptr, r.left + 40, r.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(wait_until(
        "the first move heard", [&] { return moves() == before + 1; }, std::chrono::seconds(2)))
        << moves() - before;
    SetWindowPos(f.hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(wait_until(
        "the second move heard", [&] { return moves() == before + 2; }, std::chrono::seconds(2)))
        << moves() - before;
}

TEST_F(WebView2Adapter, TheMemoryTargetIsLowWhileAnotherWindowIsActive) {
    // Another top-level window takes the activation, as the game does when the player goes back
    // to it; activating the overlay again gives it back.
    HWND game = CreateWindowExW(0, L"STATIC", L"game", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(game);
    // Asked again until it holds, as a player clicks again: under wine a window just created
    // takes the activation when the window manager focuses it, which may come after the first
    // request for another (wine 8, X11 driver).
    const auto activate = [game](HWND w) {
        return wait_until(
            w == game ? "the game window active" : "the overlay active",
            [w] {
                if (GetActiveWindow() == w) return true;
                SetForegroundWindow(w);
                return false;
            },
            std::chrono::seconds(3));
    };
    ASSERT_TRUE(activate(f.hwnd));
    auto targets = f.standin.memory_targets();
    ASSERT_TRUE(targets.empty() || targets.back() == "normal")
        << "the overlay is active: no low target in force, " << json(targets);
    const std::size_t before = targets.size();
    const std::vector<std::pair<HWND, std::vector<std::string>>> steps = {
        {game, {"low"}},
        {f.hwnd, {"low", "normal"}},
        {game, {"low", "normal", "low"}},
        {f.hwnd, {"low", "normal", "low", "normal"}}};
    for (const auto& [window, expected] : steps) {
        ASSERT_TRUE(activate(window));
        targets = f.standin.memory_targets();
        EXPECT_EQ(
            std::vector<std::string>(targets.begin() + static_cast<std::ptrdiff_t>(before), targets.end()),
            expected)
            << "each change of activation sets the target once";
    }

    // A refused target leaves the view as it was and the program running; the next change asks again.
    f.standin.fail("put_MemoryUsageTargetLevel", E_FAIL);
    ASSERT_TRUE(activate(game));
    EXPECT_EQ(f.standin.memory_targets().size(), before + 4);
    EXPECT_EQ(f.standin.record()["failed"], json({"put_MemoryUsageTargetLevel"}));
    f.standin.fail("put_MemoryUsageTargetLevel", S_OK);
    ASSERT_TRUE(activate(f.hwnd));
    ASSERT_TRUE(activate(game));
    EXPECT_EQ(f.standin.memory_targets().back(), "low");
    EXPECT_TRUE(IsWindow(f.hwnd));
    EXPECT_TRUE(activate(f.hwnd));
    DestroyWindow(game);
}

// Minimised or hidden, the view is told it cannot be seen; back on screen, that it can. The
// keyboard focus goes on into the view whenever the window gets it.
TEST_F(WebView2Adapter, TheViewFollowsTheWindowsVisibilityAndTakesItsFocus) {
    const auto visible = [this] {
        const json r = f.standin.record();
        return r.contains("visible") ? r["visible"].get<std::vector<std::string>>()
                                     : std::vector<std::string>{};
    };
    const std::size_t before = visible().size();
    const auto since = [&] {
        auto v = visible();
        return std::vector<std::string>(v.begin() + static_cast<std::ptrdiff_t>(before), v.end());
    };
    // Minimised, the view keeps its size: the page is not laid out at 0 x 0.
    const json bounds = f.standin.record()["bounds"];
    const int bounds_set = f.standin.record().value("boundsSet", 0);
    ShowWindow(f.hwnd, SW_MINIMIZE);
    EXPECT_EQ(f.standin.record().value("boundsSet", 0), bounds_set) << f.standin.record()["bounds"];
    EXPECT_EQ(f.standin.record()["bounds"], bounds);
    ShowWindow(f.hwnd, SW_RESTORE);
    ShowWindow(f.hwnd, SW_HIDE);
    ShowWindow(f.hwnd, SW_SHOWNOACTIVATE);
    pump_for(std::chrono::milliseconds(200));
    EXPECT_EQ(since(), (std::vector<std::string>{"hidden", "visible", "hidden", "visible"}))
        << "each change told once";

    const int focus = f.standin.record().value("focusMoves", 0);
    SetFocus(nullptr);
    SetForegroundWindow(f.hwnd);
    SetFocus(f.hwnd);
    EXPECT_TRUE(wait_until(
        "the focus moved into the view", [&] { return f.standin.record().value("focusMoves", 0) > focus; },
        std::chrono::seconds(2)));
}

// The browser process ended (Task Manager, a crash): the runtime closed the view, and the
// adapter makes a new environment with the same folder and a new view in the same window, and
// loads the page there; nothing is called on the closed view, and setup does not run again.
TEST_F(WebView2Adapter, WhenTheBrowserProcessEndsANewViewIsMadeInTheSameWindow) {
    f.events.clear();
    f.losses.clear();
    const json before = f.standin.record();
    const json failed_before = before.contains("failed") ? before["failed"] : json::array();
    f.standin.browser_exit();
    ASSERT_TRUE(wait_until("the page loaded in the new view", [&] { return f.events.size() >= 2; }))
        << json(f.events);
    EXPECT_EQ(f.losses, std::vector<RendererLoss>{RendererLoss::browser_exited});
    EXPECT_EQ(f.events, (std::vector<std::string>{"started", "finished"}))
        << "the page, once; no second setup";
    const json r = f.standin.record();
    ASSERT_EQ(r["environments"].size(), before["environments"].size() + 1);
    EXPECT_EQ(r["environments"].back(), r["environments"].front()) << "the same user data folder";
    EXPECT_EQ(r["parentIsWindow"], true);
    EXPECT_EQ(r["navigate"].back(), "http://tarrowin.localhost/index.html");
    EXPECT_EQ(r.contains("failed") ? r["failed"] : json::array(), failed_before)
        << "a call made on the closed view";
    EXPECT_FALSE(r.contains("wrongThread")) << r["wrongThread"];
    // The new view answers the page.
    const std::size_t posted = f.standin.posted();
    f.standin.message(R"({"id":5,"kind":"invoke","cmd":"is_portable","args":{}})");
    EXPECT_TRUE(wait_until("the new view's answer", [&] { return f.standin.posted() > posted; }));
}

// Close lets go of every handler at once, and the runtime fails every call after it, so nothing
// the window still does (shown, hidden, moved, focused) and no message of the page or the host
// may reach it.
TEST_F(WebView2Adapter, AfterCloseNothingTheWindowOrThePageDoesReachesTheRuntime) {
    const auto failed = [this] {
        const json r = f.standin.record();
        return r.contains("failed") ? r["failed"] : json::array();
    };
    const json failed_before = failed();
    f.web->close();
    json r = f.standin.record();
    EXPECT_EQ(r["closed"], 1);
    f.commands.clear();
    f.standin.message(R"({"id":1,"kind":"invoke","cmd":"is_portable","args":{}})");
    EXPECT_TRUE(f.standin.request(L"http://tarrowin.localhost/index.html").is_null())
        << "the handler is gone";
    ShowWindow(f.hwnd, SW_HIDE);
    ShowWindow(f.hwnd, SW_SHOWNOACTIVATE);
    SetWindowPos(f.hwnd, nullptr, 10, 10, 300, 200, SWP_NOZORDER);
    SetForegroundWindow(f.hwnd);
    SetFocus(f.hwnd);
    f.web->messages().post("notice", "after close");
    f.standin.message(R"({"id":2,"kind":"listen"})");
    pump_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(f.commands.empty());
    EXPECT_EQ(failed(), failed_before) << "called after Close";
}
