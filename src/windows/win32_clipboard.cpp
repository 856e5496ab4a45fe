// copy_to_clipboard on Win32: Unicode text always, plain text as well for pure ASCII.
#include "windows/win32_clipboard.h"

#include <cstring>
#include <utility>

#include "windows/win32_text.h"

namespace tarrowin {
namespace {

// Owns a global memory block until the clipboard takes it.
class GlobalBlock {
public:
    explicit GlobalBlock(SIZE_T n) : h_(GlobalAlloc(GMEM_MOVEABLE, n)) {}
    ~GlobalBlock() {
        if (h_) GlobalFree(h_);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    HGLOBAL get() const { return h_; }
    void release() { h_ = nullptr; }

private:
    HGLOBAL h_;
};

}  // namespace

std::expected<ClipboardGuard, ClipboardError> ClipboardGuard::open(HWND owner) {
    for (int i = 0; i < kClipboardOpenAttempts; ++i) {
        if (OpenClipboard(owner)) return ClipboardGuard();
        Sleep(kClipboardRetrySleepMs);
    }
    return std::unexpected(ClipboardError{.kind = ClipboardError::Kind::busy});
}

ClipboardGuard::ClipboardGuard(ClipboardGuard&& other) noexcept : open_(std::exchange(other.open_, false)) {}

ClipboardGuard::~ClipboardGuard() {
    if (open_) CloseClipboard();
}

ClipboardResult put_clipboard_format(std::uint32_t format, const void* bytes, std::size_t n) {
    GlobalBlock block(n < 2 ? 2 : n);
    if (!block.get())
        return std::unexpected(ClipboardError{.kind = ClipboardError::Kind::alloc_failed, .format = format});
    void* p = GlobalLock(block.get());
    if (!p)
        return std::unexpected(ClipboardError{.kind = ClipboardError::Kind::lock_failed, .format = format});
    if (n) memcpy(p, bytes, n);
    GlobalUnlock(block.get());
    if (!SetClipboardData(format, block.get()))
        return std::unexpected(
            ClipboardError{.kind = ClipboardError::Kind::format_refused, .format = format});
    block.release();  // the clipboard owns it now
    return {};
}

ClipboardResult win_copy_to_clipboard(HWND owner, const std::string& value, ClipboardUse use) {
    const auto clipboard = ClipboardGuard::open(owner);
    if (!clipboard) return std::unexpected(clipboard.error());
    EmptyClipboard();
    std::wstring wide = to_wide(value);
    wide.push_back(L'\0');
    if (auto put = put_clipboard_format(CF_UNICODETEXT, wide.data(), wide.size() * sizeof(wchar_t)); !put)
        return put;
    bool ascii = true;
    for (unsigned char c : value) ascii = ascii && c < 0x80;
    if (ascii) (void)put_clipboard_format(CF_TEXT, value.c_str(), value.size() + 1);
    // Data of any kind in this format keeps every format of the copy out of clipboard history and
    // off the player's other devices ("Clipboard formats: Cloud clipboard and clipboard history
    // formats", Win32 documentation). A system that does not know the name registers it and
    // ignores it.
    if (use == ClipboardUse::passing) {
        const UINT exclude = RegisterClipboardFormatW(kExcludeFromMonitorsFormat);
        const DWORD none = 0;
        if (!exclude)
            return std::unexpected(ClipboardError{ClipboardError::Kind::system, 0, "RegisterClipboardFormatW",
                                                  system_error_text(GetLastError())});
        if (auto marked = put_clipboard_format(exclude, &none, sizeof none); !marked) return marked;
    }
    return {};
}

}  // namespace tarrowin
