// The self-check on Win32 with the stand-in runtime: the page's run_self_check message goes over
// the bridge, the host checks the runtime, the clipboard, the window, the hotkeys and the memory,
// writes 自检报告.txt beside the startup log for Notepad, and puts the player's clipboard back.
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/hotkeys.h"
#include "core/log.h"
#include "test_support.h"
#include "windows/win32_hotkeys.h"
#include "windows/win32_main_window.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"
#include "windows/wv2_adapter.h"

using namespace tarrowin;
using nlohmann::json;
using tarrowin::test::SystemDpi;
using tarrowin::test::wait_until;

namespace {

json standin_record() {
    HMODULE dll = GetModuleHandleW(L"WebView2Loader.dll");
    auto f =
        reinterpret_cast<int (*)(char*, int)>(reinterpret_cast<void*>(GetProcAddress(dll, "StandIn_Record")));
    std::string buf(1 << 20, '\0');
    buf.resize(f(buf.data(), static_cast<int>(buf.size())));
    return json::parse(buf);
}

void page_message(const std::string& text) {
    HMODULE dll = GetModuleHandleW(L"WebView2Loader.dll");
    reinterpret_cast<void (*)(const wchar_t*, const wchar_t*, const wchar_t*)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "StandIn_WebMessage")))(
        L"http://tarrowin.localhost/index.html", to_wide(text).c_str(), nullptr);
}

// Another program's text on the clipboard, owned by a window of its own.
void put_players_text(HWND other, const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, block));
    CloseClipboard();
}

// A rich copy from another program: its text and the same as HTML, as a browser puts them.
void put_players_rich_copy(HWND other, const std::wstring& text, const std::string& html) {
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, block));
    HGLOBAL rich = GlobalAlloc(GMEM_MOVEABLE, html.size() + 1);
    std::memcpy(GlobalLock(rich), html.c_str(), html.size() + 1);
    GlobalUnlock(rich);
    ASSERT_TRUE(SetClipboardData(RegisterClipboardFormatW(L"HTML Format"), rich));
    CloseClipboard();
}

// The bytes the clipboard holds in a registered format; nothing when it has none.
std::optional<std::string> clipboard_bytes(const wchar_t* format_name) {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::string> out;
    if (HANDLE h = GetClipboardData(RegisterClipboardFormatW(format_name))) {
        out = std::string(static_cast<const char*>(GlobalLock(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

std::wstring clipboard_text() {
    if (!OpenClipboard(nullptr)) return L"<busy>";
    std::wstring out = L"<none>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        out = static_cast<const wchar_t*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

}  // namespace

TEST(SelfCheck, RunsOverTheBridgeWritesTheReportAndRestoresTheClipboard) {
    Win32Platform windows;
    set_platform(windows);
    ASSERT_TRUE(LoadLibraryW(L"WebView2Loader.dll")) << "the stand-in runtime beside the test";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const AppConfig config = build_app_config(embedded_assets());
    int loads = 0;
    ShellCallbacks callbacks;
    callbacks.setup = []() -> std::optional<std::string> { return std::nullopt; };
    callbacks.page_load = [&](PageLoadEvent) { ++loads; };
    callbacks.dispatch = [](std::string_view n, const json& a, CommandHost& h) {
        return dispatch_command(n, a, h);
    };
    callbacks.renderer_lost = [](RendererLoss) { return true; };
    HWND hwnd = create_main_window(config.window);
    ASSERT_TRUE(hwnd);
    auto view = std::make_unique<WebView2View>(config, callbacks);
    WebView2View& web = *view;
    give_window_state(hwnd, std::move(view));
    ASSERT_EQ(web.begin(), std::nullopt);
    web.place(hwnd);
    ASSERT_TRUE(wait_until("setup and the first page load", [&] { return loads >= 2; }));

    // Real hotkey registration, one combination already taken by another program's window.
    HWND other =
        CreateWindowExW(0, L"STATIC", L"other", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const std::vector<HotkeyBinding> bindings{
        {HotkeyAction::toggle_visible, parse_key_combo("Ctrl+Alt+F7").value()},
        {HotkeyAction::toggle_click_through, parse_key_combo("Ctrl+Alt+F8").value()}};
    ASSERT_TRUE(
        RegisterHotKey(other, 1, hotkey_modifiers(bindings[1].combo), hotkey_virtual_key(bindings[1].combo)));
    Win32Hotkeys hotkeys(hwnd);
    HostMessages messages([](const std::string&) {});
    (void)register_hotkeys(
        windows, bindings, [&](const HotkeyBinding& b) { return hotkeys.grab(b); }, messages);

    put_players_text(other, L"玩家的坐标 1016,1904,-756");
    const std::size_t posted_before = standin_record().value("posted", json::array()).size();
    page_message(R"({"id":41,"kind":"invoke","cmd":"run_self_check","args":{"load_ms":380,"round_trip_ms":2,)"
                 R"("storage_error":"","pinned":true,"user_agent":"StandIn"}})");
    json reply;
    ASSERT_TRUE(wait_until("the self-check's answer", [&] {
        const json posted = standin_record().value("posted", json::array());
        if (posted.size() <= posted_before) return false;
        reply = json::parse(posted.back().get<std::string>());
        return true;
    }));
    ASSERT_EQ(reply["id"], 41);
    ASSERT_EQ(reply["ok"], true) << reply;
    const json& answer = reply["value"];
    EXPECT_EQ(answer["verdict"], "有警告") << answer;
    EXPECT_EQ(answer["summary"], "7 项通过，1 项警告，0 项失败") << answer;

    // Beside the startup log, for Notepad: a byte-order mark and CR LF.
    const std::string path = answer["path"];
    const auto log = log_file_path(windows);
    ASSERT_TRUE(log);
    EXPECT_EQ(std::string(parent_folder(windows, path)), std::string(parent_folder(windows, *log)));
    EXPECT_EQ(std::string(file_name(windows, path)), "自检报告.txt");
    const std::string report = test::read_all(to_wide(path));
    ASSERT_EQ(report.rfind("\xEF\xBB\xBF"
                           "Tarrowin 自检报告\r\n",
                           0),
              0u)
        << report;
    EXPECT_EQ(test::count(report, "\n"), test::count(report, "\r\n")) << "every line ends in CR LF";
    for (const char* line :
         {"\r\n[通过] 网页引擎：WebView2 131.0.2903.86\r\n    有：ICoreWebView2Controller2（透明背景）",
          "\r\n[通过] 剪贴板往返：写入、读回一致，原来的文字已放回\r\n", "\r\n[通过] 窗口：",
          "\r\n    样式：style=0x", "\r\n[警告] 全局热键：1 个没注册上", "\r\n    已注册：Ctrl+Alt+F7",
          "\r\n    没注册上：Ctrl+Alt+F8", "个进程）\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_NE(
        test::read_all(to_wide(*log)).find("自检：有警告（7 项通过，1 项警告，0 项失败），报告 = " + path),
        std::string::npos);
    EXPECT_EQ(clipboard_text(), L"玩家的坐标 1016,1904,-756") << "the player's text is back";

    // A rich copy (text and HTML, as from a browser): writing the probe would drop the HTML, so
    // the check does not run, says so, and leaves the clipboard as it was, not written at all.
    const std::string html = "Version:0.9\r\nStartHTML:0\r\n<b>玩家的坐标</b>";
    put_players_rich_copy(other, L"玩家的坐标 1016,1904,-756", html);
    const DWORD sequence = GetClipboardSequenceNumber();
    const std::size_t posted_rich = standin_record().value("posted", json::array()).size();
    page_message(R"({"id":42,"kind":"invoke","cmd":"run_self_check","args":{"load_ms":380,"round_trip_ms":2,)"
                 R"("storage_error":"","pinned":true,"user_agent":"StandIn"}})");
    ASSERT_TRUE(wait_until("the self-check's answer on a rich copy", [&] {
        const json posted = standin_record().value("posted", json::array());
        if (posted.size() <= posted_rich) return false;
        reply = json::parse(posted.back().get<std::string>());
        return true;
    }));
    ASSERT_EQ(reply["id"], 42);
    const std::string rich_report = test::read_all(to_wide(reply["value"]["path"].get<std::string>()));
    EXPECT_NE(rich_report.find(
                  "\r\n[警告] 剪贴板往返：没有测：剪贴板里有文字以外的内容（HTML Format），不去覆盖它\r\n"),
              std::string::npos)
        << rich_report;
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "nothing was written to the clipboard";
    EXPECT_EQ(clipboard_text(), L"玩家的坐标 1016,1904,-756");
    EXPECT_EQ(clipboard_bytes(L"HTML Format"), html);

    // The probe is kept out of clipboard history and the cloud clipboard; the player's own
    // copies, and the text the check puts back, are not.
    {
        Win32CommandHost checking(hwnd);
        ASSERT_TRUE(checking.self_check_host());
        ASSERT_TRUE(checking.copy_to_clipboard("probe").has_value());
        EXPECT_EQ(clipboard_bytes(L"ExcludeClipboardContentFromMonitorProcessing"), std::string())
            << "the probe is marked";
        ASSERT_TRUE(checking.copy_to_clipboard("put back").has_value());
        EXPECT_EQ(clipboard_bytes(L"ExcludeClipboardContentFromMonitorProcessing"), std::nullopt);
        Win32CommandHost players(hwnd);
        ASSERT_TRUE(players.copy_to_clipboard("1016").has_value());
        EXPECT_EQ(clipboard_bytes(L"ExcludeClipboardContentFromMonitorProcessing"), std::nullopt);
    }

    // A window that lost topmost behind the page's back, made layered, is a failure the report names.
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    Win32CommandHost host(hwnd);
    const std::optional<WindowCheckFacts> w = host.window();
    ASSERT_TRUE(w);
    const CheckResult r = check_window(w, true);
    EXPECT_EQ(r.verdict, CheckVerdict::fail);
    EXPECT_NE(std::find(r.details.begin(), r.details.end(), "问题：是分层窗口（透明处会画成不透明）"),
              r.details.end());
    EXPECT_NE(std::find(r.details.begin(), r.details.end(), "问题：不在最上层，页面的置顶按钮却是开"),
              r.details.end());
    UnregisterHotKey(other, 1);
    DestroyWindow(other);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);  // its web view with it, while the callbacks it uses are here
}

namespace {

// A main window made on a thread of this DPI awareness, as the system makes it when the
// executable's Compatibility settings override the manifest's.
HWND window_with_awareness(DPI_AWARENESS_CONTEXT awareness) {
    const DPI_AWARENESS_CONTEXT before = SetThreadDpiAwarenessContext(awareness);
    HWND w = create_main_window(WindowConfig{});
    SetThreadDpiAwarenessContext(before);
    return w;
}

}  // namespace

// Run by the test below in a copy of this program on a 150 % screen.
TEST(SelfCheckScale, InAScaledProcess) {
    if (!std::getenv("TARROWIN_SCALED_CHILD"))
        GTEST_SKIP() << "run by AWindowRunAtAnotherAwarenessFailsTheScaleCheck";
    struct Case {
        DPI_AWARENESS_CONTEXT awareness;
        const char* name;
        bool fails;
    } cases[] = {
        // "PerMonitorV2" on Windows; wine 8 reports version 2 as "PerMonitor".
        {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, "PerMonitor", false},
        {DPI_AWARENESS_CONTEXT_UNAWARE, "unaware", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = window_with_awareness(c.awareness);
        ASSERT_TRUE(w);
        Win32CommandHost host(w);
        const auto facts = host.window();
        ASSERT_TRUE(facts);
        EXPECT_NE(facts->styles.find(std::string(" dpi_awareness=") + c.name), std::string::npos)
            << facts->styles;
        const CheckResult r = check_window(facts, true);
        const bool scale_fault = std::find(r.details.begin(), r.details.end(),
                                           "问题：窗口按 100% 缩放，所在显示器是 150%") != r.details.end();
        EXPECT_EQ(scale_fault, c.fails) << testing::PrintToString(r.details);
        DestroyWindow(w);
    }
}

// The window's scale is checked against its monitor's own: a window the system runs at another
// DPI awareness than the manifest's (the executable's Compatibility settings) fails the check.
TEST(SelfCheckScale, AWindowRunAtAnotherAwarenessFailsTheScaleCheck) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const SystemDpi dpi(144);  // until the copy has ended: it reads the value when it needs it
    SetEnvironmentVariableW(L"TARROWIN_SCALED_CHILD", L"1");
    PROCESS_INFORMATION pi =
        test::start_process(L"\"" + std::wstring(self) + L"\" --gtest_filter=SelfCheckScale.InAScaledProcess",
                            test::temp_dir(L"scaled"));
    SetEnvironmentVariableW(L"TARROWIN_SCALED_CHILD", nullptr);
    ASSERT_TRUE(pi.hProcess);
    EXPECT_EQ(test::wait_exit(pi, 60000), 0u) << "the copy's own test failed (its output is above)";
}
