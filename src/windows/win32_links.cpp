// open_url and is_portable on Win32.
#include <windows.h>
#include <shellapi.h>

#include "windows/win32_commands.h"
#include "windows/win32_text.h"

namespace tarrowin {

std::expected<void, LinkError> win_open_url(const std::string& url) {
    // A refused scheme returns before any conversion or launch happens.
    if (!url_scheme_allowed(url)) return std::unexpected(LinkError{.kind = LinkError::Kind::scheme_refused});
    const std::wstring wide = to_wide(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32; anything at or below 32 is an error code,
    // which is passed on as a number in the LinkError.
    if (result > 32) return {};
    return std::unexpected(LinkError{LinkError::Kind::launch_failed, static_cast<long long>(result)});
}

bool is_portable_path(const std::wstring& exe_path) { return path_marks_portable(to_utf8(exe_path), "\\/"); }

bool win_is_portable() {
    // An empty module path counts as not portable instead of being tested.
    const std::wstring path = module_path();
    return !path.empty() && is_portable_path(path);
}

}  // namespace tarrowin
