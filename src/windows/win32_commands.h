// The commands' Win32 work on links and portable mode (the clipboard's is win32_clipboard.h).
#pragma once
#include <windows.h>

#include <string>

#include "core/commands.h"

namespace tarrowin {

std::expected<void, LinkError> win_open_url(const std::string& url);
bool win_is_portable();
bool is_portable_path(const std::wstring& exe_path);

}  // namespace tarrowin
