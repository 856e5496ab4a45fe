// The self-check on Win32 with the stand-in runtime: the page's run_self_check message goes over
// the bridge, the host checks the runtime, the clipboard, the window, the hotkeys and the memory,
// writes 自检报告.txt beside the startup log for Notepad, and puts the player's clipboard back.
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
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
using tarrowin::test::pump_until;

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
    follow_main_window();
    ASSERT_EQ(start_web_view(hwnd, config, callbacks), std::nullopt);
    ASSERT_TRUE(pump_until([&] { return loads >= 2; }));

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
    ASSERT_TRUE(pump_until([&] {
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
}
