// open_url and is_portable on Win32.
#include <windows.h>
#include <shellapi.h>

#include "windows/win_commands.h"
#include "windows/win_text.h"

namespace tarrowin {

// Starts at MAX_PATH and doubles while the name fills the buffer, which is the sign that it was
// cut short: 260, 520, … 33280. Past 32768 it gives up and returns empty, as it also does when the
// call fails.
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
    // The first call gave the size including the terminator, the second the length without it. got
    // >= n means the value grew between the calls, and it is then treated as absent; value is left
    // untouched on false.
    if (got == 0 || got >= n) return false;
    v.resize(got);
    *value = v;
    return true;
}

CommandError win_open_url(const std::string& url) {
    if (!url_scheme_allowed(url)) return std::string(kUrlRefused);
    const std::wstring wide = to_wide(url);
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; anything else is an error code, which
    // goes into the returned message.
    if (result > 32) return std::nullopt;
    return "打开链接失败(代码 " + std::to_string(static_cast<long long>(result)) + ")";
}

bool is_portable_path(const std::wstring& exe_path) {
    const auto slash = exe_path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? exe_path : exe_path.substr(slash + 1);
    return !name.empty() && file_name_marks_portable(to_utf8(name));
}

bool win_is_portable() {
    const std::wstring path = module_path();
    return !path.empty() && is_portable_path(path);
}

}  // namespace tarrowin
