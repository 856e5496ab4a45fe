// The commands' Win32 work (the clipboard, links, portable mode).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/commands.h"

namespace tarrowin {

// `owner` (the main window) becomes the clipboard's owner.
ClipboardResult win_copy_to_clipboard(HWND owner, const std::string& value);
ClipboardResult put_clipboard_format(std::uint32_t format, const void* bytes, std::size_t n);
std::expected<void, LinkError> win_open_url(const std::string& url);
bool win_is_portable();
bool is_portable_path(const std::wstring& exe_path);

}  // namespace tarrowin
