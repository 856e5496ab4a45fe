// The startup log's file work on Win32: beside the executable, else %LOCALAPPDATA%\Tarrowin,
// else %TEMP%; opened, appended to and closed for every line.
#include <windows.h>

#include <vector>

#include "core/log.h"
#include "windows/win_text.h"

namespace tarrowin {
namespace {

const std::wstring kFileName = to_wide(kLogFileName);

// Candidate log paths, in order of preference: the executable's own folder, a folder under
// LOCALAPPDATA, then TEMP. Each is added only when its base can be had, so the list may be empty.
std::vector<std::wstring> candidates() {
    std::vector<std::wstring> out;
    const std::wstring exe = module_path();
    if (!exe.empty()) {
        const auto slash = exe.find_last_of(L"\\/");
        if (slash != std::wstring::npos) out.push_back(exe.substr(0, slash + 1) + kFileName);
    }
    std::wstring v;
    if (env_var(L"LOCALAPPDATA", &v)) out.push_back(v + L"\\" + to_wide(kLogFolderName) + L"\\" + kFileName);
    if (env_var(L"TEMP", &v)) out.push_back(v + L"\\" + kFileName);
    return out;
}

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
    // Parents are created first. The slash > 2 test stops at a drive root, so for C:\Logs the
    // recursion never tries to create C: itself. The parent's result is not checked;
    // CreateDirectoryW decides.
    if (slash != std::wstring::npos && slash > 2) ensure_folder(folder.substr(0, slash));
    // is_folder covers a folder that appeared in the meantime, where CreateDirectoryW fails
    // because it already exists.
    return CreateDirectoryW(folder.c_str(), nullptr) || is_folder(folder);
}

HANDLE open_append(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Takes the first candidate whose folder exists or can be created and that opens for append.
// Because of OPEN_ALWAYS, this test creates the file if it is absent. It runs afresh on each call,
// so the chosen file can change between lines.
std::optional<std::wstring> choose() {
    for (const auto& c : candidates()) {
        const auto slash = c.find_last_of(L"\\/");
        if (slash != std::wstring::npos && !ensure_folder(c.substr(0, slash))) continue;
        HANDLE h = open_append(c);
        if (h == INVALID_HANDLE_VALUE) continue;
        CloseHandle(h);
        return c;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> log_file_path() {
    if (auto p = choose()) return to_utf8(*p);
    return std::nullopt;
}

void append_log_line(std::string_view text) {
    const auto path = choose();
    if (!path) return;
    WIN32_FILE_ATTRIBUTE_DATA attr;
    if (GetFileAttributesExW(path->c_str(), GetFileExInfoStandard, &attr)) {
        // The size is built from two 32-bit halves. When log_needs_truncation accepts it, the file
        // is emptied by reopening it with TRUNCATE_EXISTING before this line is appended.
        const std::uint64_t size = (static_cast<std::uint64_t>(attr.nFileSizeHigh) << 32) | attr.nFileSizeLow;
        if (log_needs_truncation(size)) {
            HANDLE t = CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (t != INVALID_HANDLE_VALUE) CloseHandle(t);
        }
    }
    HANDLE h = open_append(*path);
    if (h == INVALID_HANDLE_VALUE) return;
    SYSTEMTIME st;
    GetLocalTime(&st);
    const std::string line = format_log_line({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond}, text);
    DWORD written = 0;
    // The line is written in one WriteFile call and the handle is closed at once, so no handle
    // stays open between lines.
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(h);
}

}  // namespace tarrowin
