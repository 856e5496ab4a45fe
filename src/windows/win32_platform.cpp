// The Windows platform: the runtime check, where things are, file work for the log, threads.
#include <windows.h>

#include "core/messages.h"
#include "windows/win32_handle.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"
#include "windows/wv2_runtime_check.h"
#include "windows/wv2_shell.h"

namespace tarrowin {

std::optional<std::wstring> find_webview2_runtime() {
    for (const wchar_t* var : {L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA"}) {
        std::wstring base;
        if (!env_var(var, &base)) continue;
        const std::wstring folder = base + L"\\Microsoft\\EdgeWebView\\Application";
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) continue;
        std::optional<std::wstring> hit;
        do {
            const std::string name = to_utf8(fd.cFileName);
            if (!name.empty() && name[0] >= '0' && name[0] <= '9') hit = folder + L"\\" + fd.cFileName;
        } while (!hit && FindNextFileW(find, &fd));
        FindClose(find);
        if (hit) return hit;
    }
    return std::nullopt;
}

std::wstring module_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return buf.substr(0, n);
        if (buf.size() > 32768) return {};
        buf.resize(buf.size() * 2);
    }
}

bool env_var(const wchar_t* name, std::wstring* value) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return false;
    std::wstring v(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, v.data(), n);
    if (got == 0 || got >= n) return false;
    v.resize(got);
    *value = v;
    return true;
}

namespace {

bool is_folder(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder with any missing parents; false when it cannot be had (a file of that
// name, a read-only parent).
bool ensure_folder(const std::wstring& folder) {
    if (is_folder(folder)) return true;
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const auto slash = folder.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 2) ensure_folder(folder.substr(0, slash));
    return CreateDirectoryW(folder.c_str(), nullptr) || is_folder(folder);
}

// Every copy of the program appends to the same startup log (each start opens its own window).
// A line is written while the file is open to no other writer, so two copies' lines never mix;
// a writer that finds it open waits its turn, a line's write being a moment.
constexpr int kLogOpenAttempts = 100;
constexpr DWORD kLogRetryMs = 10;

// `only_writer`: while open, no one else may open the file for writing.
Win32Handle open_append(const std::string& path, bool only_writer) {
    const std::wstring wide = to_wide(path);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE | (only_writer ? 0 : FILE_SHARE_WRITE);
    for (int i = 0;; ++i) {
        Win32Handle file(CreateFileW(wide.c_str(), FILE_APPEND_DATA, share, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.ok() || GetLastError() != ERROR_SHARING_VIOLATION || i + 1 >= kLogOpenAttempts) return file;
        Sleep(kLogRetryMs);
    }
}

}  // namespace

ShellResult Win32Platform::run_shell(const AppConfig& config, const ShellCallbacks& callbacks) {
    return run_wv2_shell(*this, config, callbacks);
}

std::string Win32Platform::web_runtime_line() {
    if (auto path = find_webview2_runtime()) return "WebView2 = " + to_utf8(*path);
    return std::string(kRuntimeMissingLine);
}

// The loader's answer where there is a loader to ask: it is what environment creation goes by.
bool Win32Platform::web_runtime_found() {
    const LoaderAnswer loader = ask_webview2_loader();
    if (loader.kind != LoaderAnswer::Kind::no_loader) return loader.kind == LoaderAnswer::Kind::found;
    return find_webview2_runtime().has_value();
}

bool Win32Platform::program_files_missing() { return !webview2_loader_present(); }

std::optional<std::string> Win32Platform::executable_path() {
    const std::wstring p = module_path();
    if (p.empty()) return std::nullopt;
    return to_utf8(p);
}

std::optional<std::string> Win32Platform::user_state_folder() {
    std::wstring v;
    if (!env_var(L"LOCALAPPDATA", &v)) return std::nullopt;
    return to_utf8(v);
}

std::optional<std::string> Win32Platform::temp_folder() {
    std::wstring v;
    if (!env_var(L"TEMP", &v)) return std::nullopt;
    return to_utf8(v);
}

LocalTime Win32Platform::local_time() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

bool Win32Platform::make_folders(const std::string& folder) { return ensure_folder(to_wide(folder)); }

bool Win32Platform::can_append(const std::string& path) { return open_append(path, false).ok(); }

std::optional<std::uint64_t> Win32Platform::file_size(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA attr;
    if (!GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &attr)) return std::nullopt;
    return (static_cast<std::uint64_t>(attr.nFileSizeHigh) << 32) | attr.nFileSizeLow;
}

void Win32Platform::truncate_file(const std::string& path) {
    Win32Handle f(CreateFileW(to_wide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void Win32Platform::append_to_file(const std::string& path, std::string_view bytes) {
    const Win32Handle f = open_append(path, true);
    if (!f.ok()) return;
    DWORD written = 0;
    WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Win32Platform::show_notice_box(std::string_view caption, std::string_view text) {
    show_win32_notice_box(caption, text);
}

void Win32Platform::install_crash_handler() { install_win32_crash_filter(); }

void Win32Platform::enter_host_thread(const char* name) {
    // After a stack overflow the crash filter runs on what is left of the stack: keep enough
    // for it to start the thread that reports the crash.
    ULONG guarantee = kCrashFilterStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
    // SetThreadDescription exists from Windows 10 1607 on; look it up rather than link it.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    if (HMODULE k = GetModuleHandleW(L"kernel32.dll"))
        if (auto fn = reinterpret_cast<SetDescription>(
                reinterpret_cast<void*>(GetProcAddress(k, "SetThreadDescription"))))
            fn(GetCurrentThread(), to_wide(name).c_str());
}

}  // namespace tarrowin
