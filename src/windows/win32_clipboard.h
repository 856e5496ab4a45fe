// The Win32 clipboard: holding it open (for copy_to_clipboard and the self-check alike), and
// copy_to_clipboard's writing.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "core/commands.h"

namespace tarrowin {

// How often, and how far apart, opening the clipboard is tried while another program holds it.
inline constexpr int kClipboardOpenAttempts = 15;
inline constexpr DWORD kClipboardRetrySleepMs = 20;

// The clipboard held open for `owner` while this lives. Another program may hold it open for a
// moment, so opening is tried kClipboardOpenAttempts times, kClipboardRetrySleepMs apart, and is
// `busy` after that. It is opened for a window, never for none: EmptyClipboard makes the opener
// the owner, and with no owner SetClipboardData fails ("OpenClipboard function", Win32
// documentation).
class ClipboardGuard {
public:
    [[nodiscard]] static std::expected<ClipboardGuard, ClipboardError> open(HWND owner);
    ~ClipboardGuard();
    ClipboardGuard(ClipboardGuard&& other) noexcept;
    ClipboardGuard& operator=(ClipboardGuard&&) = delete;
    ClipboardGuard(const ClipboardGuard&) = delete;
    ClipboardGuard& operator=(const ClipboardGuard&) = delete;

private:
    ClipboardGuard() = default;
    bool open_ = true;  // false once moved from
};

// How a copy is offered: as the player's (clipboard history and the cloud clipboard may keep it),
// or as the program's own passing use of the clipboard (the self-check's probe), which they must
// not.
enum class ClipboardUse { players, passing };
// `owner` (the main window) becomes the clipboard's owner.
ClipboardResult win_copy_to_clipboard(HWND owner, const std::string& value,
                                      ClipboardUse use = ClipboardUse::players);
// The registered format that keeps a copy out of clipboard history and the cloud clipboard.
inline constexpr wchar_t kExcludeFromMonitorsFormat[] = L"ExcludeClipboardContentFromMonitorProcessing";
// Puts `n` bytes on the open clipboard in `format`.
ClipboardResult put_clipboard_format(std::uint32_t format, const void* bytes, std::size_t n);

}  // namespace tarrowin
