// The commands' Win32 work (the clipboard, links, portable mode).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/commands.h"

namespace tarrowin {

// How a copy is offered: as the player's (clipboard history and the cloud clipboard may keep it),
// or as the program's own passing use of the clipboard (the self-check's probe), which they must
// not.
enum class ClipboardUse { players, passing };
// `owner` (the main window) becomes the clipboard's owner.
ClipboardResult win_copy_to_clipboard(HWND owner, const std::string& value,
                                      ClipboardUse use = ClipboardUse::players);
// The registered format that keeps a copy out of clipboard history and the cloud clipboard.
inline constexpr wchar_t kExcludeFromMonitorsFormat[] = L"ExcludeClipboardContentFromMonitorProcessing";
ClipboardResult put_clipboard_format(std::uint32_t format, const void* bytes, std::size_t n);
std::expected<void, LinkError> win_open_url(const std::string& url);
bool win_is_portable();
bool is_portable_path(const std::wstring& exe_path);

}  // namespace tarrowin
