// Helpers shared by the Windows tests: scratch folders, files, child processes, the message loop
// and waiting on it.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>

#include "windows/win32_text.h"

namespace tarrowin::test {

// The system's DPI for the programs started while it lives (wine reads it when a process
// starts); the value before is put back after.
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key_, nullptr);
        DWORD size = sizeof before_;
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&before_),
                                &size) == ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~SystemDpi() {
        if (had_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before_),
                           sizeof before_);
        else RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

private:
    HKEY key_ = nullptr;
    DWORD before_ = 0;
    bool had_ = false;
};

// A new empty folder under the temporary folder.
inline std::wstring temp_dir(const wchar_t* tag) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring dir = std::wstring(base) + L"tarrowin-" + tag + L"-" + std::to_wstring(GetTickCount());
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

inline std::string read_all(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A build-tree path as wine sees it.
inline std::wstring dos_path(const char* unix_path) {
    std::wstring p = L"Z:" + to_wide(unix_path);
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p;
}

// Starts `command` in `dir`; the process handle is null when it could not be started.
inline PROCESS_INFORMATION start_process(std::wstring command, const std::wstring& dir) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
        pi = {};
    return pi;
}

// Waits for the process to end and gives its exit code; closes it. One still running after `ms`
// is a failure, ended with code 99 (STILL_ACTIVE is given).
inline DWORD wait_exit(PROCESS_INFORMATION& pi, DWORD ms = 15000,
                       std::source_location where = std::source_location::current()) {
    if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "waited " << ms << " ms for the process to end";
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// Dispatches whatever is in this thread's message queue.
inline void pump_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Runs this thread's message loop until `done` holds. A deadline reached first is a failure that
// names `what` was waited for; the caller asserts on it (a wait that runs out is never taken for
// the condition).
template <class F>
[[nodiscard]] testing::AssertionResult wait_until(
    std::string_view what, F done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump_messages();
        if (done()) return testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure() << "waited " << timeout.count() << " ms for " << what;
        // Back as soon as a message comes, or after 10 ms for conditions outside this thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A wait a helper ran for its caller: a failure is reported at the caller's line.
inline void expect_at(const testing::AssertionResult& waited, const std::source_location& where) {
    if (!waited) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << waited.message();
}

// Runs this thread's message loop for `period`: for checks that something does not happen, which
// have no condition to wait on.
inline void pump_for(std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + period;
    do {
        pump_messages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (std::chrono::steady_clock::now() < end);
}

// How often `needle` occurs in `hay`.
inline int count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// Waits up to 15 s for a notice box with this caption (a failure when none came), reads its text
// and presses OK; nothing when no box came.
inline std::optional<std::string> read_box_and_ok(
    const wchar_t* caption, std::source_location where = std::source_location::current()) {
    HWND box = nullptr;
    expect_at(
        wait_until(
            "a box titled \"" + to_utf8(caption) + "\"",
            [&] { return (box = FindWindowW(L"#32770", caption)) != nullptr; }, std::chrono::seconds(15)),
        where);
    if (!box) return std::nullopt;
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return to_utf8(text);
}

}  // namespace tarrowin::test
