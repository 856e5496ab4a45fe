// Startup log, notice boxes, fatal report, runtime check and crash filter on Win32 (under wine
// here). Fatal events end their process, so each runs in a copy of this program started as a
// child; the test finds the child's box, reads its text, presses OK and checks the exit code.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "diag/diagnostics.h"
#include "test_support.h"
#include "windows/win32_handle.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"
#include "windows/wv2_runtime_check.h"

using namespace tarrowin;
using test::count;
using test::read_all;
using test::temp_dir;
using test::wait_until;

namespace {

struct Child {
    PROCESS_INFORMATION pi{};
    std::wstring dir, exe;
    // Copies this program into `dir` and runs it with `mode`; `env` adds variables.
    Child(const std::wstring& folder, const wchar_t* mode, const std::wstring& env_extra = L"")
        : dir(folder) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        exe = dir + L"\\diag-child.exe";
        CopyFileW(self, exe.c_str(), FALSE);
        std::wstring cmd = L"\"" + exe + L"\" " + mode;
        // The child's environment: ours plus the extra "NAME=value" pairs, ';'-separated.
        std::vector<std::wstring> extra;
        for (size_t at = 0; at < env_extra.size();) {
            auto end = env_extra.find(L';', at);
            if (end == std::wstring::npos) end = env_extra.size();
            extra.push_back(env_extra.substr(at, end - at));
            at = end + 1;
        }
        std::wstring block;
        for (wchar_t* e = GetEnvironmentStringsW(); *e; e += wcslen(e) + 1) {
            const std::wstring var(e), name = var.substr(0, var.find(L'=', 1) + 1);
            bool replaced = false;
            for (const auto& x : extra)
                replaced = replaced || _wcsnicmp(x.c_str(), name.c_str(), name.size()) == 0;
            if (!replaced) block += var + L'\0';
        }
        for (const auto& x : extra) block += x + L'\0';
        block += L'\0';
        STARTUPINFOW si{};
        si.cb = sizeof si;
        EXPECT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                   block.data(), nullptr, &si, &pi));
    }
    ~Child() {
        TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // The child's box with this caption at this moment, if it shows one.
    HWND box_now(const wchar_t* caption) const {
        HWND box = FindWindowW(L"#32770", caption);
        DWORD pid = 0;
        if (box) GetWindowThreadProcessId(box, &pid);
        return box && pid == pi.dwProcessId ? box : nullptr;
    }
    // The child's box with this caption, waited for up to 15 s; null, and a failure, if none came.
    HWND find_box(const wchar_t* caption,
                  std::source_location where = std::source_location::current()) const {
        HWND box = nullptr;
        test::expect_at(wait_until(
                            "a box titled \"" + to_utf8(caption) + "\"",
                            [&] { return (box = box_now(caption)) != nullptr; }, std::chrono::seconds(15)),
                        where);
        return box;
    }
    // The box's message text, then OK.
    std::string read_and_ok(HWND box) {
        wchar_t text[4096] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 4096);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return to_utf8(text);
    }
    DWORD exit_code(int ms = 15000) {
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, ms), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

const std::wstring kLogName = to_wide(kLogFileName);

// Makes `path` a place where no log file can be opened: a folder of that name, which Windows
// refuses to open as a file even for an administrator (read-only attributes and folders would
// not stop the root user these tests run as).
void read_only_file(const std::wstring& path) { CreateDirectoryW(path.c_str(), nullptr); }

}  // namespace

TEST(Crash, NullPointerWriteIsLoggedAndExplained) {
    Child c(temp_dir(L"crash"), L"--crash");
    HWND box = c.find_box(L"Tarrowin - 崩溃");
    ASSERT_TRUE(box);
    EXPECT_NE(GetWindowThreadProcessId(box, nullptr), c.pi.dwThreadId) << "shown from a fresh thread";
    EXPECT_TRUE(wait_until(
        "the crash box on top of other windows",
        [&] { return (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }, std::chrono::seconds(10)));
    const std::string text = c.read_and_ok(box);
    const std::string log_path = to_utf8(c.dir + L"\\" + kLogName);
    EXPECT_EQ(text,
              "程序崩溃了（不是普通报错，是底层异常）。\n\n原生崩溃，异常码 0xC0000005\n\n（按 Ctrl+C "
              "可复制本框文字）\n\n详细记录已写入：\n" +
                  log_path);
    EXPECT_EQ(c.exit_code(), 0xC0000005u);
    const std::string log = read_all(c.dir + L"\\" + kLogName);
    EXPECT_NE(log.find("  -------- 程序崩溃 --------\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  原生崩溃，异常码 0xC0000005\n"), std::string::npos) << log;
}

TEST(Crash, StackOverflowOnTheUiThreadOrAHostThreadIsLoggedAndExplained) {
    for (const wchar_t* mode : {L"--overflow", L"--thread-overflow"}) {
        SCOPED_TRACE(to_utf8(mode));
        Child c(temp_dir(L"overflow"), mode);
        HWND box = c.find_box(L"Tarrowin - 崩溃");
        ASSERT_TRUE(box);
        EXPECT_NE(c.read_and_ok(box).find("原生崩溃，异常码 0xC00000FD"), std::string::npos);
        EXPECT_EQ(c.exit_code(), 0xC00000FDu);
        EXPECT_NE(read_all(c.dir + L"\\" + kLogName).find("  原生崩溃，异常码 0xC00000FD\n"),
                  std::string::npos);
    }
}

// A crash while the crashing thread holds the process heap's lock or the loader lock: whatever
// the report needs of either waits for good. The process must still end, with the crash's code,
// a short while later, rather than stay on screen frozen with no box (a box that does appear is
// closed as a player would).
TEST(Crash, HoldingTheHeapOrLoaderLockTheProcessStillEnds) {
    for (const wchar_t* mode : {L"--crash-heap-locked", L"--crash-loader-locked"}) {
        SCOPED_TRACE(to_utf8(mode));
        Child c(temp_dir(L"locked"), mode);
        ASSERT_TRUE(wait_until(
            "the crashed process to end",
            [&] {
                if (WaitForSingleObject(c.pi.hProcess, 0) == WAIT_OBJECT_0) return true;
                if (HWND box = c.box_now(L"Tarrowin - 崩溃")) c.read_and_ok(box);
                return false;
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(c.exit_code(), 0xC0000005u);
    }
}

TEST(Crash, WithoutAnyLogPlaceTheBoxHasNoLogNote) {
    // Each candidate is made unusable: a read-only log file beside the program and in TEMP, a
    // file where the Tarrowin folder would be.
    const std::wstring dir = temp_dir(L"nolog"), other = temp_dir(L"nolog-env");
    read_only_file(dir + L"\\" + kLogName);
    read_only_file(other + L"\\" + kLogName);
    CloseHandle(
        CreateFileW((other + L"\\Tarrowin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    Child c(dir, L"--crash", L"LOCALAPPDATA=" + other + L";TEMP=" + other);
    HWND box = c.find_box(L"Tarrowin - 崩溃");
    ASSERT_TRUE(box);
    const std::string text = c.read_and_ok(box);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << text;
    EXPECT_EQ(text.find("详细记录已写入"), std::string::npos);
    c.exit_code();
}

TEST(Log, AnUnwritableExeFolderSendsTheLogToLocalAppData) {
    const std::wstring dir = temp_dir(L"ro"), local = temp_dir(L"local");
    read_only_file(dir + L"\\" + kLogName);
    Child c(dir, L"--log-line", L"LOCALAPPDATA=" + local);
    EXPECT_EQ(c.exit_code(), 0u);
    const std::string log = read_all(local + L"\\Tarrowin\\" + kLogName);
    EXPECT_NE(log.find("  child line\n"), std::string::npos) << log;
}

TEST(Log, SizeRuleAndLineFormat) {
    const auto path = log_file_path();
    ASSERT_TRUE(path);
    const std::wstring wpath = to_wide(*path);
    for (const size_t size : {65537u, 65536u}) {
        std::ofstream(wpath.c_str(), std::ios::binary | std::ios::trunc) << std::string(size, 'a');
        append_log_line("next\nsecond line");
        const std::string log = read_all(wpath);
        if (size > 65536) {
            EXPECT_EQ(log.size(), 21u + 17u) << "emptied, then the new line alone";
            EXPECT_EQ(log.substr(19), "  next\nsecond line\n");
        } else {
            EXPECT_EQ(log.size(), size + 21 + 17) << "65,536 bytes are kept";
        }
    }
    DeleteFileW(wpath.c_str());
}

TEST(Runtime, FirstDigitNamedEntryUnderTheBasesWins) {
    const std::wstring empty = temp_dir(L"pf"), local = temp_dir(L"la");
    const std::wstring app = local + L"\\Microsoft\\EdgeWebView\\Application";
    CreateDirectoryW((local + L"\\Microsoft").c_str(), nullptr);
    CreateDirectoryW((local + L"\\Microsoft\\EdgeWebView").c_str(), nullptr);
    CreateDirectoryW(app.c_str(), nullptr);
    CreateDirectoryW((app + L"\\SetupMetrics").c_str(), nullptr);
    SetEnvironmentVariableW(L"ProgramFiles(x86)", empty.c_str());
    SetEnvironmentVariableW(L"ProgramFiles", nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    EXPECT_FALSE(find_webview2_runtime()) << "letter-named entries only";
    EXPECT_EQ(Win32Platform().web_runtime_line(), "WebView2 = 未找到（界面会画不出来）");
    CreateDirectoryW((app + L"\\131.0.2903.86").c_str(), nullptr);
    ASSERT_TRUE(find_webview2_runtime());
    EXPECT_EQ(*find_webview2_runtime(), app + L"\\131.0.2903.86");
    EXPECT_EQ(Win32Platform().web_runtime_line(), "WebView2 = " + to_utf8(app) + "\\131.0.2903.86");
}

// The stand-in runtime's loader library, beside this test program.
std::wstring standin_loader() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path = self;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"WebView2Loader.dll";
}

// The first paragraph goes by the loader's answer where there is a loader (the folder scan finds
// nothing in these folders), and asks for the whole zip to be extracted where there is none.
TEST(Fatal, TheIntroGoesByTheLoaderOrAsksForTheFilesWhenItIsMissing) {
    struct Case {
        bool loader;
        const wchar_t* env;
        const char* intro;
    } cases[] = {
        {false, L"", "程序的文件不全：tarrowin.exe 旁边没有 WebView2Loader.dll。"},
        {true, L";TARROWIN_STANDIN_NO_RUNTIME=1", "这台电脑上没找到 WebView2 运行时，界面画不出来。"},
        {true, L"", "程序遇到了没能处理的错误。\n\nFailed to setup app: probe"},
    };
    for (const auto& k : cases) {
        const std::wstring dir = temp_dir(L"intro");
        if (k.loader) {
            ASSERT_TRUE(CopyFileW(standin_loader().c_str(), (dir + L"\\WebView2Loader.dll").c_str(), FALSE));
        }
        Child c(dir, L"--fatal",
                L"ProgramFiles(x86)=" + dir + L";ProgramFiles=" + dir + L";LOCALAPPDATA=" + dir + k.env);
        HWND box = c.find_box(L"Tarrowin - 启动失败");
        ASSERT_TRUE(box) << k.intro;
        const std::string text = c.read_and_ok(box);
        EXPECT_EQ(text.rfind(k.intro, 0), 0u) << text;
        EXPECT_EQ(c.exit_code(), 1u);
    }
}

TEST(Fatal, ReportEndsWithExitCodeOneAfterTheBox) {
    const std::wstring dir = temp_dir(L"fatal");
    ASSERT_TRUE(CopyFileW(standin_loader().c_str(), (dir + L"\\WebView2Loader.dll").c_str(), FALSE));
    Child c(dir, L"--fatal",
            L"ProgramFiles(x86)=" + dir + L";ProgramFiles=" + dir + L";LOCALAPPDATA=" + dir +
                L";TARROWIN_STANDIN_NO_RUNTIME=1");
    HWND box = c.find_box(L"Tarrowin - 启动失败");
    ASSERT_TRUE(box);
    const std::string text = c.read_and_ok(box);
    EXPECT_EQ(text.rfind("这台电脑上没找到 WebView2 运行时，界面画不出来。\n\n装一次就好", 0), 0u) << text;
    EXPECT_NE(text.find("下面这行是系统报的原始错误：\n\nFailed to setup app: probe\n\n（按 Ctrl+C "
                        "可复制本框文字）\n\n详细记录已写入：\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(c.exit_code(), 1u);
    const std::string log = read_all(dir + L"\\" + kLogName);
    EXPECT_NE(log.find("  -------- 启动失败 --------\n"), std::string::npos);
    EXPECT_NE(log.find("  Failed to setup app: probe\n"), std::string::npos);
}

TEST(Fatal, TwoThreadsFailingAtOnceGiveOneReport) {
    const std::wstring dir = temp_dir(L"two");
    Child c(dir, L"--two-failures");
    HWND box = c.find_box(L"Tarrowin - 启动失败");
    ASSERT_TRUE(box);
    Sleep(1000);
    int boxes = 0;
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"#32770", L"Tarrowin - 启动失败"));) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        boxes += pid == c.pi.dwProcessId;
    }
    EXPECT_EQ(boxes, 1);
    c.read_and_ok(box);
    EXPECT_EQ(c.exit_code(), 1u);
    EXPECT_EQ(count(read_all(dir + L"\\" + kLogName), "-------- 启动失败 --------"), 1);
}

// A real stack overflow: each call keeps a frame the compiler cannot drop, and the end test is
// one the compiler cannot see through.
volatile unsigned g_overflow_floor = 0;
[[gnu::noinline]] unsigned overflow(unsigned depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == g_overflow_floor) return frame[0];
    return overflow(depth + 1) + frame[depth % sizeof frame];
}

int main(int argc, char** argv) {
    static Win32Platform windows;
    set_platform(windows);
    if (argc == 2 && std::strcmp(argv[1], "--crash") == 0) {
        platform().install_crash_handler();
        volatile int* p = nullptr;
        *p = 1;
        return 3;
    }
    if (argc == 2 && std::strcmp(argv[1], "--crash-heap-locked") == 0) {
        platform().install_crash_handler();
        HeapLock(GetProcessHeap());
        volatile int* p = nullptr;
        *p = 1;
        return 3;
    }
    if (argc == 2 && std::strcmp(argv[1], "--crash-loader-locked") == 0) {
        platform().install_crash_handler();
        using LockFn = LONG(NTAPI*)(ULONG, ULONG*, ULONG_PTR*);
        const auto lock = reinterpret_cast<LockFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrLockLoaderLock")));
        ULONG_PTR cookie = 0;
        if (lock) lock(0, nullptr, &cookie);
        volatile int* p = nullptr;
        *p = 1;
        return 3;
    }
    if (argc == 2 && std::strcmp(argv[1], "--overflow") == 0) {
        platform().install_crash_handler();
        return static_cast<int>(overflow(1));
    }
    if (argc == 2 && std::strcmp(argv[1], "--thread-overflow") == 0) {
        platform().install_crash_handler();
        // On a host thread (one that entered as the host's threads do) with a small stack.
        const Win32Handle t(CreateThread(
            nullptr, std::size_t{256} << 10,
            [](void*) -> DWORD {
                platform().enter_host_thread("host-worker");
                overflow(1);
                return 0;
            },
            nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (t.ok()) WaitForSingleObject(t.get(), INFINITE);
        return 3;
    }
    if (argc == 2 && std::strcmp(argv[1], "--log-line") == 0) {
        append_log_line("child line");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--fatal") == 0) {
        report_fatal("Failed to setup app: probe");
        return 4;
    }
    if (argc == 2 && std::strcmp(argv[1], "--two-failures") == 0) {
        std::atomic<bool> go{false};
        std::thread a([&] {
            while (!go) {
            }
            report_fatal("failure A");
        });
        std::thread b([&] {
            while (!go) {
            }
            report_fatal("failure B");
        });
        go = true;
        a.join();
        b.join();
        Sleep(INFINITE);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
