// Helpers shared by the Windows tests: scratch folders, files, child processes, the message loop.
#pragma once
#include <windows.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "windows/win32_text.h"

namespace tarrowin::test {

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

// Waits for the process to end and gives its exit code (STILL_ACTIVE after `ms`); closes it.
inline DWORD wait_exit(PROCESS_INFORMATION& pi, DWORD ms = 15000) {
    WaitForSingleObject(pi.hProcess, ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// Runs this thread's message loop until `done` holds or `ms` milliseconds pass.
template <class F>
bool pump_until(F done, int ms = 5000) {
    for (int i = 0; i < ms / 10 && !done(); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (!done()) Sleep(10);
    }
    return done();
}

// How often `needle` occurs in `hay`.
inline int count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// Waits up to 15 s for a notice box with this caption, reads its text and presses OK; nothing
// when no box came.
inline std::optional<std::string> read_box_and_ok(const wchar_t* caption) {
    HWND box = nullptr;
    for (int i = 0; i < 300 && !box; ++i, Sleep(50)) box = FindWindowW(L"#32770", caption);
    if (!box) return std::nullopt;
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return to_utf8(text);
}

}  // namespace tarrowin::test
