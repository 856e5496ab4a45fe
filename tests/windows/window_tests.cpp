// The Win32 main window and the commands acting on it, and tarrowin.exe on a machine without
// the WebView2 runtime (this one), all with real Win32 calls under wine.
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/commands.h"
#include "core/config.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/shell.h"
#include "core/window_place.h"
#include "diag/diagnostics.h"
#include "test_support.h"
#include "windows/win32_main_window.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"

using namespace tarrowin;
using namespace tarrowin::test;

namespace {

// A new folder holding tarrowin.exe, and the stand-in runtime's loader beside it when asked.
std::wstring program_folder(const wchar_t* tag, bool with_standin) {
    const std::wstring dir = temp_dir(tag);
    EXPECT_TRUE(CopyFileW(dos_path(TARROWIN_EXE).c_str(), (dir + L"\\tarrowin.exe").c_str(), FALSE));
    if (with_standin) {
        EXPECT_TRUE(CopyFileW(dos_path(TARROWIN_STANDIN_DLL).c_str(), (dir + L"\\WebView2Loader.dll").c_str(),
                              FALSE));
    }
    return dir;
}

// Starts the program in `dir` with one more environment variable for the stand-in runtime.
PROCESS_INFORMATION start_with(const std::wstring& dir, const wchar_t* name, const std::wstring& value) {
    SetEnvironmentVariableW(name, value.c_str());
    PROCESS_INFORMATION pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"", dir);
    SetEnvironmentVariableW(name, nullptr);
    return pi;
}

// The main window of the process, waited for up to 15 s (other copies' windows may be there too);
// null, and a failure, when it never came.
HWND main_window_of(const PROCESS_INFORMATION& pi,
                    std::source_location where = std::source_location::current()) {
    HWND found = nullptr;
    const auto shown = [&] {
        for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"TarrowinMain", L"Quillomar"));) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == pi.dwProcessId) found = w;
        }
        return found != nullptr;
    };
    expect_at(wait_until("the main window of process " + std::to_string(pi.dwProcessId), shown,
                         std::chrono::seconds(15)),
              where);
    return found;
}

// The main window of the process at this moment, if it has one.
HWND main_window_now(const PROCESS_INFORMATION& pi) {
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"TarrowinMain", nullptr));) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == pi.dwProcessId) return w;
    }
    return nullptr;
}

// Waits up to 15 s for the failure box.
testing::AssertionResult failure_box_shown() {
    return wait_until(
        "the failure box", [] { return FindWindowW(L"#32770", L"Tarrowin - 启动失败") != nullptr; },
        std::chrono::seconds(15));
}

// Waits up to `timeout` until the log at `path` holds `text` `times` times; the whole log then.
// A failed start ends the wait early. Either way short of `text` is a failure naming it.
std::string log_with(const std::wstring& path, const std::string& text, int times = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10),
                     std::source_location where = std::source_location::current()) {
    const std::string what = std::to_string(times) + " × \"" + text + "\" in the log";
    std::string log;
    const auto came = wait_until(
        what,
        [&] {
            log = read_all(path);
            return count(log, text) >= times || log.find("启动失败") != std::string::npos;
        },
        timeout);
    const char* file = where.file_name();
    const int line = static_cast<int>(where.line());
    if (!came) ADD_FAILURE_AT(file, line) << came.message() << "\n" << log;
    else if (count(log, text) < times)
        ADD_FAILURE_AT(file, line) << "the start failed while waiting for " << what << "\n" << log;
    return log;
}

RECT client(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

}  // namespace

TEST(MainWindow, FramelessTopmostToolWindowAtItsDesignSize) {
    HWND w = create_main_window(WindowConfig{});
    ASSERT_TRUE(w);
    const LONG style = GetWindowLongW(w, GWL_STYLE), ex = GetWindowLongW(w, GWL_EXSTYLE);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_THICKFRAME) << "resizable by its edges";
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW) << "no taskbar button";
    EXPECT_TRUE(IsWindowVisible(w));
    wchar_t title[64];
    GetWindowTextW(w, title, 64);
    EXPECT_STREQ(title, L"Quillomar");
    const double s = window_scale(w);
    RECT r = client(w);
    EXPECT_EQ(r.right, static_cast<LONG>(500 * s));
    EXPECT_EQ(r.bottom, static_cast<LONG>(600 * s));
    EXPECT_TRUE(SendMessageW(w, WM_GETICON, ICON_SMALL, 0) || GetClassLongPtrW(w, GCLP_HICONSM));
    DestroyWindow(w);
}

// Dragged onto a monitor of another scale, the window takes the size the system suggests for it.
TEST(MainWindow, TakesTheSuggestedRectangleWhenItsScaleChanges) {
    HWND w = create_main_window(WindowConfig{});
    ASSERT_TRUE(w);
    // The size passed in is the pending one (the player may be resizing the window as it crosses
    // onto the other monitor), not the window's of the moment; it has no frame to add.
    SIZE scaled{600, 700};
    EXPECT_TRUE(SendMessageW(w, WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&scaled)));
    EXPECT_EQ(scaled.cx, 900);
    EXPECT_EQ(scaled.cy, 1050);
    RECT suggested{120, 80, 120 + 750, 80 + 900};
    SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(w, &now);
    EXPECT_EQ(now.left, 120);
    EXPECT_EQ(now.top, 80);
    EXPECT_EQ(client(w).right, 750);
    EXPECT_EQ(client(w).bottom, 900);
    DestroyWindow(w);
}

// The page's edge-resize script reports a press on the window's border; the system's sizing
// then starts as from a frame, only while the button is still down and not when maximised.
TEST(MainWindow, APressOnTheBorderHandsTheWindowToTheSystemsSizing) {
    HWND w = create_main_window(WindowConfig{});
    ASSERT_TRUE(w);
    Win32CommandHost host(w);
    const auto sizing_asked = [w]() -> std::optional<WPARAM> {
        MSG m;
        if (PeekMessageW(&m, w, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE)) return m.wParam;
        return std::nullopt;
    };
    const auto left_button = [](DWORD flag) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flag;
        SendInput(1, &in, sizeof in);
        return wait_until(
            flag == MOUSEEVENTF_LEFTDOWN ? "the left button down" : "the left button up",
            [flag] {
                return ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0) == (flag == MOUSEEVENTF_LEFTDOWN);
            },
            std::chrono::seconds(2));
    };
    RECT r{};
    GetWindowRect(w, &r);
    SetCursorPos(r.left + 1, r.top + 200);
    pump_for(std::chrono::milliseconds(300));  // what showing the window and moving the pointer sent

    host.begin_resize(WindowEdge::west);
    EXPECT_EQ(sizing_asked(), std::nullopt) << "the press was over before the message came";
    ASSERT_TRUE(left_button(MOUSEEVENTF_LEFTDOWN));
    host.begin_resize(WindowEdge::west);
    EXPECT_EQ(sizing_asked(), std::optional<WPARAM>(HTLEFT));
    host.begin_resize(WindowEdge::south_east);
    EXPECT_EQ(sizing_asked(), std::optional<WPARAM>(HTBOTTOMRIGHT));
    ShowWindow(w, SW_MAXIMIZE);
    host.begin_resize(WindowEdge::north);
    EXPECT_EQ(sizing_asked(), std::nullopt) << "maximised";
    EXPECT_TRUE(left_button(MOUSEEVENTF_LEFTUP));
    DestroyWindow(w);
}

TEST(MainWindow, ResizePinAndCloseCommands) {
    HWND w = create_main_window(WindowConfig{});
    ASSERT_TRUE(w);
    Win32CommandHost host(w);
    ASSERT_TRUE(host.resize_window(898.6666, 46).has_value());
    RECT r = client(w);
    EXPECT_EQ(r.right, std::lround(898.6666 * window_scale(w)));
    EXPECT_EQ(r.bottom, std::lround(46 * window_scale(w)));
    for (double bad : {0.0, -5.0, 1e9}) EXPECT_FALSE(host.resize_window(bad, 100).has_value()) << bad;

    EXPECT_TRUE(host.set_always_on_top(false).has_value());
    EXPECT_FALSE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(host.set_always_on_top(true).has_value());
    EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);

    const auto monitor = host.monitor();
    ASSERT_TRUE(monitor.has_value());
    EXPECT_GT(monitor->width, 0);
    EXPECT_GT(monitor->height, 0);
    EXPECT_GT(monitor->scale_factor, 0);

    host.close_window();
    MSG msg;
    int quit = -1;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    quit = static_cast<int>(msg.wParam);
    EXPECT_EQ(quit, 0);
    EXPECT_FALSE(IsWindow(w)) << "the close request was carried out";
}

TEST(Shell, EntersASingleThreadedApartmentBeforeCreatingTheWebView) {
    // The stand-in runtime beside this program refuses to create anything outside such an
    // apartment. The window stays hidden: under wine, showing a window puts its thread into an
    // apartment of its own accord, which would hide a shell that forgot to enter one.
    ASSERT_TRUE(take_fatal_flag()) << "a failed start must come back here, not end this program with a box";
    static Win32Platform windows;  // as in the program, where the adapter logs what it finds
    set_platform(windows);
    AppConfig config = build_app_config(embedded_assets());
    config.window.visible = false;
    config.window.focus = false;
    std::atomic<bool> setup{false};
    std::atomic<int> apartment{-1};
    std::atomic<DWORD> thread_id{0};
    ShellCallbacks callbacks;
    callbacks.setup = [&]() -> std::optional<std::string> {
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        if (SUCCEEDED(CoGetApartmentType(&type, &qualifier))) apartment = type;
        setup = true;
        // Closed as the system closes a window (Alt+F4): the window goes, then the loop ends.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM) -> BOOL {
                wchar_t cls[32] = {};
                GetClassNameW(w, cls, 32);
                if (std::wstring(cls) == L"TarrowinMain") PostMessageW(w, WM_CLOSE, 0, 0);
                return TRUE;
            },
            0);
        return std::nullopt;
    };
    callbacks.page_load = [](PageLoadEvent) {};
    callbacks.dispatch = dispatch_command;
    ShellResult result;
    // The window stores its place when it closes: in a settings folder of this test's own.
    SetEnvironmentVariableW(L"APPDATA", temp_dir(L"shell-appdata").c_str());
    std::thread ui([&] {
        thread_id = GetCurrentThreadId();
        result = Win32Platform().run_shell(config, callbacks);
    });
    EXPECT_TRUE(wait_until("the web view's setup", [&] { return setup.load(); }));
    if (!setup) PostThreadMessageW(thread_id, kExitMessage, 0, 0);
    ui.join();
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    EXPECT_TRUE(apartment == APTTYPE_STA || apartment == APTTYPE_MAINSTA) << apartment;
    EXPECT_EQ(result.start_error, std::nullopt);
    EXPECT_EQ(result.exit_code, 0);

    // On its way out the shell closed the web view, while its window was still there, and let it
    // go inside its apartment.
    HMODULE standin = GetModuleHandleW(L"WebView2Loader.dll");
    ASSERT_TRUE(standin);
    const auto record_of = reinterpret_cast<int (*)(char*, int)>(
        reinterpret_cast<void*>(GetProcAddress(standin, "StandIn_Record")));
    ASSERT_TRUE(record_of);
    std::string text(1 << 20, '\0');
    text.resize(static_cast<std::size_t>(record_of(text.data(), static_cast<int>(text.size()))));
    auto record = nlohmann::json::parse(text);
    record.erase("scripts");
    EXPECT_EQ(record.value("closed", 0), 1) << record;
    EXPECT_NE(record.value("released", nlohmann::json::array()).dump().find("\"Controller\""),
              std::string::npos)
        << record;
    EXPECT_FALSE(record.contains("releasedOutsideApartment")) << record["releasedOutsideApartment"];
    EXPECT_FALSE(record.contains("failed")) << record["failed"];
}

TEST(Executable, WithAWebViewRuntimeStartsAndClosesNormally) {
    // The stand-in runtime beside the program, as the real loader library would be.
    const std::wstring dir = temp_dir(L"run");
    ASSERT_TRUE(CopyFileW(dos_path(TARROWIN_EXE).c_str(), (dir + L"\\tarrowin.exe").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileW(dos_path(TARROWIN_STANDIN_DLL).c_str(), (dir + L"\\WebView2Loader.dll").c_str(), FALSE));
    PROCESS_INFORMATION pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"", dir);
    ASSERT_TRUE(pi.hProcess);
    HWND main = main_window_of(pi);
    ASSERT_TRUE(main);
    const std::wstring log_path = dir + L"\\启动日志.txt";
    log_with(log_path, "setup 完成");
    PostMessageW(main, WM_CLOSE, 0, 0);  // as the system closes a window (Alt+F4)
    EXPECT_EQ(wait_exit(pi), 0u);
    const std::string log = read_all(log_path);
    EXPECT_NE(log.find("  WebView2 setup 完成（窗口/WebView 已建）\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  WebView2 运行时版本 131.0.2903.86，可选接口齐全\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("启动失败"), std::string::npos) << log;
    const std::string last = "  程序正常退出\n";
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
}

// Started from inside the zip, the program has no loader beside it: the box asks for the whole
// zip to be extracted first. A loader library in the current folder (or anywhere but beside the
// program) is not used.
TEST(Executable, WithoutItsLoaderBesideItAsksForTheWholeZipToBeExtracted) {
    const std::wstring planted = temp_dir(L"cwd");
    ASSERT_TRUE(CopyFileW(dos_path(TARROWIN_STANDIN_DLL).c_str(), (planted + L"\\WebView2Loader.dll").c_str(),
                          FALSE));
    for (const wchar_t* args : {L"", L" --some arguments 1 2"}) {
        const std::wstring dir = program_folder(L"exe", false);
        PROCESS_INFORMATION pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"" + args, planted);
        ASSERT_TRUE(pi.hProcess);
        ASSERT_TRUE(failure_box_shown());
        EXPECT_FALSE(main_window_now(pi)) << "no empty window, transparent yet taking clicks, behind the box";
        const auto box = read_box_and_ok(L"Tarrowin - 启动失败");
        ASSERT_TRUE(box);
        EXPECT_EQ(wait_exit(pi), 1u);

        const std::string t = *box, log_path = to_utf8(dir + L"\\启动日志.txt");
        EXPECT_EQ(t.rfind("程序的文件不全：tarrowin.exe 旁边没有 "
                          "WebView2Loader.dll。\n\n如果是在压缩包里直接双击打开的，"
                          "请先把压缩包里的全部文件解压到同一个文件夹",
                          0),
                  0u)
            << t;
        // The location as the compiler named the file: "../" before it where ccache's base_dir
        // made the build's paths relative.
        const auto raw = t.find("下面这行是系统报的原始错误：\n\n");
        ASSERT_NE(raw, std::string::npos) << t;
        const std::string where = t.substr(raw + std::string("下面这行是系统报的原始错误：\n\n").size(), 40);
        EXPECT_TRUE(where.rfind("src/windows/wv2_shell.cpp:", 0) == 0 ||
                    where.rfind("../src/windows/wv2_shell.cpp:", 0) == 0)
            << t;
        EXPECT_NE(t.find("\nFailed to setup app: WebView2Loader.dll: "), std::string::npos) << t;
        EXPECT_NE(t.find("\n\n（按 Ctrl+C 可复制本框文字）\n\n详细记录已写入：\n" + log_path),
                  std::string::npos)
            << t;

        const std::string log = read_all(dir + L"\\启动日志.txt");
        EXPECT_NE(log.find("  ================ 程序启动 ================\n"), std::string::npos);
        EXPECT_NE(log.find("  WebView2 = 未找到（界面会画不出来）\n"), std::string::npos);
        EXPECT_NE(log.find("  -------- 启动失败 --------\n"), std::string::npos);
        EXPECT_EQ(log.find("setup 完成"), std::string::npos);
        EXPECT_EQ(log.find("页面加载"), std::string::npos);
        EXPECT_EQ(log.find("程序正常退出"), std::string::npos);
    }
}

// A loader that finds no runtime: the missing-runtime box with the loader's own answer, and no
// window behind it.
TEST(Executable, WithoutARuntimeShowsTheBoxAndNoWindow) {
    const std::wstring dir = program_folder(L"no-runtime", true);
    PROCESS_INFORMATION pi = start_with(dir, L"TARROWIN_STANDIN_NO_RUNTIME", L"1");
    ASSERT_TRUE(pi.hProcess);
    ASSERT_TRUE(failure_box_shown());
    EXPECT_FALSE(main_window_now(pi)) << "no empty window behind the box";
    const auto box = read_box_and_ok(L"Tarrowin - 启动失败");
    ASSERT_TRUE(box);
    EXPECT_EQ(wait_exit(pi), 1u);
    EXPECT_EQ(box->rfind("这台电脑上没找到 WebView2 运行时，界面画不出来。", 0), 0u) << *box;
    EXPECT_NE(box->find("Failed to setup app: CreateCoreWebView2EnvironmentWithOptions: "), std::string::npos)
        << *box;
    EXPECT_NE(box->find("0x80070002"), std::string::npos) << *box;
}

TEST(Executable, ARefusedSetupCallFailsTheStartAndIsNeverLoggedAsSetUp) {
    // Each of these the runtime may refuse; the start must fail with the call named.
    for (const char* call :
         {"put_IsZoomControlEnabled", "AddWebResourceRequestedFilter", "add_WebMessageReceived",
          "AddScriptToExecuteOnDocumentCreated.completed", "Navigate"}) {
        const std::wstring dir = program_folder(L"refused", true);
        PROCESS_INFORMATION pi = start_with(dir, L"TARROWIN_STANDIN_FAIL", to_wide(call));
        ASSERT_TRUE(pi.hProcess);
        const auto box = read_box_and_ok(L"Tarrowin - 启动失败");
        ASSERT_TRUE(box) << call;
        EXPECT_EQ(wait_exit(pi), 1u) << call;
        const std::string t = *box, name = call;
        const std::string shown = name.substr(0, name.find('.'));
        EXPECT_NE(t.find("Failed to setup app: " + shown + ": "), std::string::npos) << t;
        EXPECT_NE(t.find("0x80004005"), std::string::npos) << t;
        const std::string log = read_all(dir + L"\\启动日志.txt");
        // The folder scan finds no runtime in this prefix, the loader does: the loader decides
        // what the player is told, and the log names both.
        EXPECT_EQ(t.rfind("程序遇到了没能处理的错误。\n\n", 0), 0u) << t;
        if (log.find("WebView2 = 未找到") != std::string::npos) {
            EXPECT_NE(
                log.find("  WebView2 检查不一致：目录扫描 未找到，加载器 找到 131.0.2903.86；以加载器为准\n"),
                std::string::npos)
                << log;
        }
        EXPECT_NE(log.find("  -------- 启动失败 --------\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("setup 完成"), std::string::npos) << call << "\n" << log;
    }
}

TEST(Executable, ARendererLostThreeTimesInAMinuteEndsThroughTheFailureBox) {
    const std::wstring dir = program_folder(L"renderer", true);
    PROCESS_INFORMATION pi = start_with(dir, L"TARROWIN_STANDIN_RENDERER_LOSSES", L"3");
    ASSERT_TRUE(pi.hProcess);
    const auto box = read_box_and_ok(L"Tarrowin - 启动失败");
    ASSERT_TRUE(box);
    EXPECT_EQ(wait_exit(pi), 1u);
    EXPECT_NE(box->find("页面渲染进程反复失效（一分钟内 3 次），不再重新加载"), std::string::npos) << *box;
    const std::string log = read_all(dir + L"\\启动日志.txt");
    EXPECT_EQ(count(log, "页面渲染进程丢失（崩溃）"), 3) << log;
    EXPECT_EQ(count(log, "页面加载完成"), 3) << "the first load and two reloads\n" << log;
    EXPECT_EQ(log.find("程序正常退出"), std::string::npos) << log;
}

// The runtime repeats its unresponsive report while the renderer hangs (the stand-in every
// 300 ms for 2.5 s): one hang, one reload, nothing counted toward the limit.
TEST(Executable, AHangReportedOverAndOverIsOneLossAndOneReload) {
    const std::wstring dir = program_folder(L"hang", true);
    PROCESS_INFORMATION pi = start_with(dir, L"TARROWIN_STANDIN_HANG_MS", L"2500");
    ASSERT_TRUE(pi.hProcess);
    const std::string log = log_with(dir + L"\\启动日志.txt", "页面加载完成", 2);
    EXPECT_EQ(count(log, "页面加载完成"), 2) << "the first load and the reload once the renderer answers\n"
                                             << log;
    EXPECT_EQ(count(log, "页面渲染进程丢失（无响应）"), 1) << log;
    EXPECT_EQ(log.find("启动失败"), std::string::npos) << log;
    HWND w = main_window_of(pi);
    ASSERT_TRUE(w);
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
}

// A hang that outlasts the rule's 20 s: the one reload sent at its start is still on its way,
// so the loss counted at 20 s sends no second one (which would supersede it, and its cancelled
// completion would look like a page that loaded). Two losses logged, one load after the hang.
TEST(Executable, AHangLongerThanTheLimitIsCountedOnceAndLoadsOnceItEnds) {
    const std::wstring dir = program_folder(L"long-hang", true);
    PROCESS_INFORMATION pi = start_with(dir, L"TARROWIN_STANDIN_HANG_MS", L"22500");
    ASSERT_TRUE(pi.hProcess);
    const std::string log = log_with(dir + L"\\启动日志.txt", "页面加载完成", 2, std::chrono::seconds(35));
    EXPECT_EQ(count(log, "页面加载完成"), 2) << "the first load and the one after the hang\n" << log;
    EXPECT_EQ(count(log, "页面渲染进程丢失（无响应）"), 2) << "at its start and after 20 s\n" << log;
    EXPECT_EQ(count(log, "页面加载开始"), 2) << log;
    EXPECT_EQ(log.find("启动失败"), std::string::npos) << log;
    HWND w = main_window_of(pi);
    ASSERT_TRUE(w);
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
}

// WebView2's browser process ends (Task Manager, a crash; every copy of the program shares
// it): the view is made anew in the same window and the page loads again, and only a browser
// that keeps ending takes the failure box, counted as renderer losses are.
TEST(Executable, AnEndedBrowserProcessIsMadeAnewAndOnlyRepeatedEndsTakeTheBox) {
    for (const int exits : {1, 3}) {
        SCOPED_TRACE(exits);
        const std::wstring dir = program_folder(L"browser-exit", true);
        PROCESS_INFORMATION pi = start_with(dir, L"TARROWIN_STANDIN_BROWSER_EXITS", std::to_wstring(exits));
        ASSERT_TRUE(pi.hProcess);
        const std::wstring log_path = dir + L"\\启动日志.txt";
        if (exits == 3) {
            const auto box = read_box_and_ok(L"Tarrowin - 启动失败");
            ASSERT_TRUE(box);
            EXPECT_EQ(wait_exit(pi), 1u);
            EXPECT_NE(box->find("页面渲染进程反复失效（一分钟内 3 次），不再重新加载"), std::string::npos)
                << *box;
            const std::string log = read_all(log_path);
            EXPECT_EQ(count(log, "WebView2 的浏览器进程退出了，重新建立网页视图"), 3) << log;
            EXPECT_EQ(count(log, "页面加载完成"), 3) << log;
            continue;
        }
        const std::string log = log_with(log_path, "页面加载完成", 2, std::chrono::seconds(15));
        EXPECT_EQ(count(log, "WebView2 的浏览器进程退出了，重新建立网页视图"), 1) << log;
        EXPECT_EQ(count(log, "页面加载完成"), 2) << log;
        EXPECT_EQ(count(log, "setup 完成"), 1) << log;
        EXPECT_EQ(log.find("启动失败"), std::string::npos) << log;
        HWND w = main_window_of(pi);
        ASSERT_TRUE(w);
        PostMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(wait_exit(pi), 0u);
        EXPECT_NE(read_all(log_path).find("程序正常退出"), std::string::npos);
    }
}

// An old runtime answers only the base interfaces: the program starts all the same, and its log
// names the runtime's version and what it lacks (the title bar then drags through the bridge).
TEST(Executable, OnAnOldRuntimeStartsAndLogsWhatItLacks) {
    const std::wstring dir = program_folder(L"minimal", true);
    // Its loader also sets a crash filter of its own, which the program takes back.
    SetEnvironmentVariableW(L"TARROWIN_STANDIN_TAKE_CRASH_FILTER", L"1");
    PROCESS_INFORMATION pi = start_with(dir, L"TARROWIN_STANDIN_MINIMAL", L"1");
    SetEnvironmentVariableW(L"TARROWIN_STANDIN_TAKE_CRASH_FILTER", nullptr);
    ASSERT_TRUE(pi.hProcess);
    const std::string log = log_with(dir + L"\\启动日志.txt", "页面加载完成");
    EXPECT_NE(log.find("  崩溃处理被别的模块换掉了，已换回\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  WebView2 运行时版本 86.0.622.38，缺少可选接口："), std::string::npos) << log;
    for (const char* missing : {"ICoreWebView2Settings9（标题栏拖动改走页面脚本）", "ICoreWebView2Settings5",
                                "ICoreWebView2Controller2", "ICoreWebView2Controller4", "ICoreWebView2_19"})
        EXPECT_NE(log.find(missing), std::string::npos) << missing << "\n" << log;
    EXPECT_EQ(log.find("启动失败"), std::string::npos) << log;
    HWND w = main_window_of(pi);
    ASSERT_TRUE(w);
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
}

TEST(Executable, RegistersTheHotkeysOfItsSettingsAndLogsTheOnesAnotherProgramHolds) {
    // Each copy reads settings.ini from its own %APPDATA%\Tarrowin, never the user's.
    const std::wstring first_dir = program_folder(L"hotkeys-a", true),
                       second_dir = program_folder(L"hotkeys-b", true);
    const std::wstring first_data = temp_dir(L"appdata-a"), second_data = temp_dir(L"appdata-b");
    CreateDirectoryW((second_data + L"\\Tarrowin").c_str(), nullptr);
    {
        std::ofstream settings((second_data + L"\\Tarrowin\\settings.ini").c_str());
        settings << "[hotkeys]\nclick_through = ctrl+alt+F7\n";
    }

    PROCESS_INFORMATION first = start_with(first_dir, L"APPDATA", first_data);
    ASSERT_TRUE(first.hProcess);
    const std::string first_log = log_with(first_dir + L"\\启动日志.txt", "setup 完成");
    EXPECT_NE(first_log.find("  全局热键已注册：Ctrl+Alt+H 显示/隐藏窗口\n"), std::string::npos) << first_log;
    // Click-through is not offered on Windows: the log says why, its keys stay free for others,
    // and the window is never made layered (that would paint the transparent page white).
    EXPECT_NE(first_log.find("  鼠标穿透开/关不可用，不注册它的热键：Windows 上做不到"), std::string::npos)
        << first_log;
    HWND probe = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_TRUE(RegisterHotKey(probe, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'T')) << "Ctrl+Alt+T is free";
    UnregisterHotKey(probe, 1);
    DestroyWindow(probe);

    PROCESS_INFORMATION second = start_with(second_dir, L"APPDATA", second_data);
    ASSERT_TRUE(second.hProcess);
    const std::string second_log = log_with(second_dir + L"\\启动日志.txt", "setup 完成");
    EXPECT_NE(second_log.find("  全局热键 Ctrl+Alt+H（显示/隐藏窗口） 无法注册："), std::string::npos)
        << second_log;
    EXPECT_NE(second_log.find("(0x00000581)；窗口照常可用\n"), std::string::npos) << second_log;
    EXPECT_EQ(second_log.find("Ctrl+Alt+F7"), std::string::npos) << second_log;
    EXPECT_EQ(second_log.find("全局热键已注册"), std::string::npos) << second_log;
    // It is the first copy that holds them, and the second says so, not the first.
    EXPECT_NE(second_log.find("  另一个 Tarrowin 已经在运行：全局热键归先打开的那个"), std::string::npos)
        << second_log;
    EXPECT_EQ(read_all(first_dir + L"\\启动日志.txt").find("另一个 Tarrowin 已经在运行"), std::string::npos);

    for (PROCESS_INFORMATION* pi : {&second, &first}) {
        HWND w = main_window_of(*pi);
        EXPECT_TRUE(w);
        EXPECT_FALSE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_LAYERED);
        PostMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(wait_exit(*pi), 0u);
    }
}

namespace {

// A settings folder of its own: %APPDATA% pointed at a new folder for as long as this lives.
struct OwnAppData {
    std::wstring dir = temp_dir(L"appdata");
    std::wstring settings = dir + L"\\Tarrowin\\settings.ini";
    OwnAppData() { SetEnvironmentVariableW(L"APPDATA", dir.c_str()); }
    ~OwnAppData() { SetEnvironmentVariableW(L"APPDATA", nullptr); }
    void write(const std::string& text) const {
        CreateDirectoryW((dir + L"\\Tarrowin").c_str(), nullptr);
        std::ofstream(settings.c_str(), std::ios::binary) << text;
    }
};

POINT top_left(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {r.left, r.top};
}

// Every descendant window of `parent` with this class.
std::vector<HWND> children_of_class(HWND parent, const wchar_t* cls) {
    struct Search {
        const wchar_t* cls;
        std::vector<HWND> found;
    } search{cls, {}};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t name[64];
            GetClassNameW(w, name, 64);
            if (lstrcmpiW(name, s->cls) == 0) s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring text_of(HWND w) {
    wchar_t buf[1024] = {};
    GetWindowTextW(w, buf, 1024);
    return buf;
}

}  // namespace

TEST(WindowPlace, StartsWhereItWasLeftAndStoresItsPlaceWhenMovedAndClosed) {
    const OwnAppData appdata;
    static Win32Platform p;  // the window keeps it after this test
    const WindowConfig wc;
    EXPECT_EQ(remembered_main_window_place(p, load_settings(p), wc), std::nullopt) << "no settings file yet";

    appdata.write("; mine\n[window]\nx = 130\ny = 70\n");
    const auto at = remembered_main_window_place(p, load_settings(p), wc);
    ASSERT_EQ(at, (ScreenPoint{130, 70}));
    HWND w = create_main_window(wc, at);
    ASSERT_TRUE(w);
    EXPECT_EQ(top_left(w).x, 130);
    EXPECT_EQ(top_left(w).y, 70);

    // Not kept yet: an end of a move stores nothing.
    SetWindowPos(w, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(read_all(appdata.settings), "; mine\n[window]\nx = 130\ny = 70\n");

    struct KeepsPlace : MainWindowState {
        Platform* place_keeper() override { return &p; }
    };
    give_window_state(w, std::make_unique<KeepsPlace>());
    SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);  // what the system sends when the player lets go
    EXPECT_EQ(read_all(appdata.settings), "; mine\n[window]\nx = 150\ny = 120\n");

    // Maximised (a double click on the title bar): the window, not only what it draws, fills the
    // monitor's work area and no more (nothing of it over a taskbar), and its place from before
    // stays the stored one. (Wine has no taskbar to leave out: its work area is the monitor.)
    ShowWindow(w, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(w));
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi);
    RECT filled = client(w);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&filled), 2);
    EXPECT_TRUE(EqualRect(&filled, &mi.rcWork))
        << filled.left << "," << filled.top << " " << filled.right << "," << filled.bottom;
    RECT outer{};
    GetWindowRect(w, &outer);
    EXPECT_TRUE(EqualRect(&outer, &mi.rcWork))
        << outer.left << "," << outer.top << " " << outer.right << "," << outer.bottom;
    SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(read_all(appdata.settings), "; mine\n[window]\nx = 150\ny = 120\n");
    ShowWindow(w, SW_RESTORE);
    EXPECT_EQ(top_left(w).x, 150);

    SetWindowPos(w, nullptr, 210, 95, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(read_all(appdata.settings), "; mine\n[window]\nx = 210\ny = 95\n");
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }  // the quit message of WM_DESTROY

    // A hand-broken value or a place off every monitor: the system's place, and a log line.
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    for (const std::string& bad : {std::string("[window]\nx = 2l0\ny = 95\n"),
                                   "[window]\nx = " + std::to_string(screen.right + 10) + "\ny = 95\n",
                                   std::string("[window]\nx = 210\ny = 2000000\n")}) {
        appdata.write(bad);
        EXPECT_EQ(remembered_main_window_place(p, load_settings(p), wc), std::nullopt) << bad;
    }
}

namespace {

// A crash filter as a shell extension loaded by the dialog may set.
LONG WINAPI foreign_filter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

LPTOP_LEVEL_EXCEPTION_FILTER current_crash_filter() {
    const LPTOP_LEVEL_EXCEPTION_FILTER now = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(now);
    return now;
}

}  // namespace

TEST(SaveDialog, TheCommonItemDialogSavesWhereThePlayerChose) {
    static Win32Platform p;
    set_platform(p);  // save_file writes through the registered platform
    install_win32_crash_filter();
    const LPTOP_LEVEL_EXCEPTION_FILTER ours = current_crash_filter();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    HWND w = create_main_window(WindowConfig{});
    ASSERT_TRUE(w);
    Win32CommandHost host(w);
    const std::wstring dir = temp_dir(L"export");
    const std::wstring target = dir + L"\\备份.json";
    const auto args = nlohmann::json{
        {"title", "导出进度"}, {"name", "tarrowin-进度-2026-12-15.json"}, {"text", "{\"records\":{}}"}};

    // The player's part, from another thread as a player's clicks would come: the dialog found by
    // its title, owned by the overlay, the suggested name in its name box; while it is open a
    // second save is refused; then the name replaced by a path, and Save.
    std::atomic<bool> owned{false}, named{false}, second_done{false};
    std::optional<SaveChoice> second;
    auto player = [&](bool save) {
        return std::thread([&, save] {
            HWND dialog = nullptr;
            const auto shown = wait_until(
                "the save dialog", [&] { return (dialog = FindWindowW(nullptr, L"导出进度")) != nullptr; },
                std::chrono::seconds(10));
            EXPECT_TRUE(shown);
            if (!shown) return;
            owned = GetWindow(dialog, GW_OWNER) == w;
            SetUnhandledExceptionFilter(foreign_filter);  // what a module the dialog loaded may do
            HWND name_box = nullptr;
            EXPECT_TRUE(wait_until("the dialog's name box holding the suggested name", [&] {
                for (HWND edit : children_of_class(dialog, L"Edit"))
                    if (text_of(edit) == L"tarrowin-进度-2026-12-15.json") name_box = edit;
                return name_box != nullptr;
            }));
            named = name_box != nullptr;
            EXPECT_TRUE(post_task(w, [&] {
                second = host.choose_save_path({"导出进度", "other.json"});
                second_done = true;
            }));
            EXPECT_TRUE(wait_until("the second save's answer", [&] { return second_done.load(); }));
            if (save && name_box) {
                SendMessageW(name_box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            } else {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
    };

    std::thread cancel = player(false);
    const CommandReply cancelled = dispatch_command("save_file", args, host);
    cancel.join();
    EXPECT_TRUE(cancelled.ok) << cancelled.value;
    EXPECT_EQ(cancelled.value, "null");
    EXPECT_TRUE(owned) << "the dialog belongs to the overlay";
    EXPECT_TRUE(named) << "the suggested name is offered";
    ASSERT_TRUE(second.has_value()) << "a task posted to the window runs inside the dialog's loop";
    ASSERT_FALSE(second->has_value());
    EXPECT_EQ(save_dialog_error_text(second->error()), "已有一个保存窗口打开");
    EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "cancelled: nothing written";
    EXPECT_EQ(current_crash_filter(), ours) << "the crash filter is taken back after the dialog";

    owned = named = second_done = false;
    second.reset();
    std::thread save = player(true);
    const CommandReply saved = dispatch_command("save_file", args, host);
    save.join();
    ASSERT_TRUE(saved.ok) << saved.value;
    EXPECT_EQ(nlohmann::json::parse(saved.value), to_utf8(target));
    EXPECT_EQ(read_all(target), "{\"records\":{}}");
    DestroyWindow(w);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    CoUninitialize();
}

TEST(Executable, StartsWhereItWasLeftAndStoresItsPlaceWhenClosed) {
    const OwnAppData appdata;  // the program inherits %APPDATA%
    appdata.write("[window]\nx = 140\ny = 90\n");
    const std::wstring dir = program_folder(L"place", true);
    PROCESS_INFORMATION pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"", dir);
    ASSERT_TRUE(pi.hProcess);
    HWND main = main_window_of(pi);
    ASSERT_TRUE(main);
    EXPECT_EQ(top_left(main).x, 140);
    EXPECT_EQ(top_left(main).y, 90);
    const std::wstring log_path = dir + L"\\启动日志.txt";
    log_with(log_path, "setup 完成");
    SetWindowPos(main, nullptr, 260, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
    EXPECT_EQ(read_all(appdata.settings), "[window]\nx = 260\ny = 180\n");
}

// Per-monitor awareness has to hold before the program's first monitor call (where the stored
// place is checked), so it is in the manifest the loader reads, not set by a call: ask the
// loader's own reader.
TEST(Executable, ItsManifestMakesItPerMonitorDpiAware) {
    const std::wstring exe = dos_path(TARROWIN_EXE);
    ACTCTXW ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = exe.c_str();
    ctx.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE actctx = CreateActCtxW(&ctx);
    ASSERT_NE(actctx, INVALID_HANDLE_VALUE) << "no manifest in " << to_utf8(exe);
    wchar_t value[64] = {};
    SIZE_T written = 0;
    EXPECT_TRUE(QueryActCtxSettingsW(0, actctx, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                     L"dpiAwareness", value, 64, &written));
    ReleaseActCtx(actctx);
    EXPECT_EQ(std::wstring(value).rfind(L"PerMonitorV2", 0), 0u) << to_utf8(value);

    // And the running program's window is per-monitor aware.
    const std::wstring dir = program_folder(L"dpi", true);
    PROCESS_INFORMATION pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"", dir);
    ASSERT_TRUE(pi.hProcess);
    HWND main = main_window_of(pi);
    ASSERT_TRUE(main);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(main)),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    log_with(dir + L"\\启动日志.txt", "setup 完成");
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
}

// Alt+F4 as soon as the window shows, before the web view is built on it: a normal end, with no
// failure box and no failure in the log.
TEST(Executable, ClosedWhileItsWebViewIsBeingSetUpItEndsNormally) {
    const std::wstring dir = program_folder(L"early-close", true);
    PROCESS_INFORMATION pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"", dir);
    ASSERT_TRUE(pi.hProcess);
    HWND main = main_window_of(pi);
    ASSERT_TRUE(main);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
    const std::string log = read_all(dir + L"\\启动日志.txt");
    EXPECT_EQ(log.find("启动失败"), std::string::npos) << log;
    EXPECT_NE(log.find("程序正常退出"), std::string::npos) << log;
}

// At 150 % the window has its size in device pixels and opens at its stored place.
TEST(Executable, OnAScaledScreenStartsWhereItWasLeftAtItsScaledSize) {
    const OwnAppData appdata;
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    const LONG x = screen.right - 760, y = 40;  // the 750 px wide window still fits
    appdata.write("[window]\nx = " + std::to_string(x) + "\ny = " + std::to_string(y) + "\n");
    const std::wstring dir = program_folder(L"dpi", true);
    PROCESS_INFORMATION pi{};
    {
        const SystemDpi dpi(144);
        pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"", dir);
        ASSERT_TRUE(pi.hProcess);
        WaitForInputIdle(pi.hProcess, 5000);
    }
    HWND main = main_window_of(pi);
    ASSERT_TRUE(main);
    const std::string log = log_with(dir + L"\\启动日志.txt", "setup 完成");
    EXPECT_EQ(log.find("窗口位置未恢复"), std::string::npos) << log;
    EXPECT_EQ(top_left(main).x, x);
    EXPECT_EQ(top_left(main).y, y);
    EXPECT_EQ(client(main).right, 750) << "500 logical pixels at 150 %";
    EXPECT_EQ(client(main).bottom, 900);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
}

// Run by work_area_test.sh with the work area starting 60 px down, as a taskbar along the top of
// the screen leaves it. The first start, with no place stored, opens at the work area's top-left
// corner, not under the taskbar (where CW_USEDEFAULT puts a pop-up window: at 0,0).
TEST(WorkArea, AFirstStartOpensInTheWorkAreaNotUnderATopTaskbar) {
    if (!std::getenv("TARROWIN_TOP_TASKBAR")) GTEST_SKIP() << "run by work_area_test.sh";
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
    ASSERT_GT(mi.rcWork.top, mi.rcMonitor.top) << "the work area leaves the taskbar's room";
    const OwnAppData appdata;  // no place stored
    const std::wstring dir = program_folder(L"first-start", true);
    PROCESS_INFORMATION pi = start_process(L"\"" + dir + L"\\tarrowin.exe\"", dir);
    ASSERT_TRUE(pi.hProcess);
    HWND main = main_window_of(pi);
    ASSERT_TRUE(main);
    EXPECT_EQ(top_left(main).x, mi.rcWork.left);
    EXPECT_EQ(top_left(main).y, mi.rcWork.top);
    log_with(dir + L"\\启动日志.txt", "setup 完成");
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(wait_exit(pi), 0u);
}
