// The self-check's host half on Win32: the clipboard read back as other programs read it, the
// main window's styles, size and DPI against its monitor, and the memory of this process and of
// the runtime's (wv2_self_check.h).
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "windows/win32_clipboard.h"
#include "windows/win32_main_window.h"
#include "windows/win32_text.h"
#include "windows/wv2_adapter.h"
#include "windows/wv2_self_check.h"

namespace tarrowin {
namespace {

std::string hex(unsigned long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", v);
    return buf;
}

// The clipboard call that failed, with the system's words for its error.
ClipboardError clipboard_call_failed(const char* call) {
    return {ClipboardError::Kind::system, 0, call, system_error_text(GetLastError())};
}

// A format's name as the shared rule knows it: the standard text formats by their constants'
// names, registered formats by their registered names, anything else by number.
std::string clipboard_format_name(UINT format) {
    switch (format) {
        case CF_TEXT: return "CF_TEXT";
        case CF_UNICODETEXT: return "CF_UNICODETEXT";
        case CF_OEMTEXT: return "CF_OEMTEXT";
        case CF_LOCALE: return "CF_LOCALE";
        default: break;
    }
    wchar_t name[256];
    if (const int n = GetClipboardFormatNameW(format, name, 256); n > 0)
        return to_utf8(std::wstring_view(name, n));
    return "#" + std::to_string(format);
}

template <class F>
F user32_function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// The window's DPI awareness, in the names of the manifest's dpiAwareness setting (the functions
// exist from Windows 10 1607 on: looked up rather than linked).
std::string awareness_name(HWND hwnd) {
    static const auto of_window =
        user32_function<DPI_AWARENESS_CONTEXT(WINAPI*)(HWND)>("GetWindowDpiAwarenessContext");
    static const auto equal = user32_function<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT)>(
        "AreDpiAwarenessContextsEqual");
    static const auto awareness =
        user32_function<DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT)>("GetAwarenessFromDpiAwarenessContext");
    if (!of_window || !equal || !awareness) return "unknown";
    const DPI_AWARENESS_CONTEXT context = of_window(hwnd);
    if (equal(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return "PerMonitorV2";
    switch (awareness(context)) {
        case DPI_AWARENESS_UNAWARE: return "unaware";
        case DPI_AWARENESS_SYSTEM_AWARE: return "system";
        case DPI_AWARENESS_PER_MONITOR_AWARE: return "PerMonitor";
        default: return "unknown";
    }
}

}  // namespace

EngineCheckFacts Win32CommandHost::engine() { return web_view_engine_facts(web_view_of(hwnd_)); }

std::expected<ClipboardContents, ClipboardError> Win32CommandHost::read_clipboard() {
    const auto open = ClipboardGuard::open(hwnd_);
    if (!open) return std::unexpected(open.error());
    ClipboardContents c;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        c.formats.push_back(clipboard_format_name(format));
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return c;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return std::unexpected(clipboard_call_failed("GetClipboardData"));
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (!text) return std::unexpected(clipboard_call_failed("GlobalLock"));
    // The block may be larger than its text; the text ends at its first zero unit.
    const SIZE_T units = GlobalSize(data) / sizeof(wchar_t);
    std::size_t n = 0;
    while (n < units && text[n]) ++n;
    c.text = to_utf8(std::wstring_view(text, n));
    GlobalUnlock(data);
    return c;
}

ClipboardResult Win32CommandHost::clear_clipboard() {
    const auto open = ClipboardGuard::open(hwnd_);
    if (!open) return std::unexpected(open.error());
    if (!EmptyClipboard()) return std::unexpected(clipboard_call_failed("EmptyClipboard"));
    return {};
}

std::optional<WindowCheckFacts> Win32CommandHost::window() {
    if (!IsWindow(hwnd_)) return std::nullopt;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const auto ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    WindowCheckFacts f;
    f.styles = "style=" + hex(style) + " exstyle=" + hex(ex);
    f.system_frame = (style & WS_CAPTION) != 0;
    f.taskbar_button = (ex & WS_EX_APPWINDOW) != 0 || (ex & WS_EX_TOOLWINDOW) == 0;
    f.topmost = (ex & WS_EX_TOPMOST) != 0;
    f.layered = (ex & WS_EX_LAYERED) != 0;
    RECT r{};
    GetWindowRect(hwnd_, &r);
    f.width = r.right - r.left;
    f.height = r.bottom - r.top;
    // The window's scale against the monitor's own. The manifest makes the window per-monitor
    // aware, and the two then agree; the executable's Compatibility settings ("Override high DPI
    // scaling behavior") can make the system run it at 96 DPI or at the system's instead,
    // stretched and blurred on a scaled monitor, and then they differ.
    f.window_scale = window_scale(hwnd_);
    f.monitor_scale = monitor_scale_of(hwnd_);
    f.styles += " dpi_awareness=" + awareness_name(hwnd_);
    if (const auto m = monitor()) {
        f.monitor_width = m->width;
        f.monitor_height = m->height;
    }
    return f;
}

MemoryCheckFacts Win32CommandHost::memory() {
    MemoryCheckFacts f;
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) f.host_bytes = pmc.WorkingSetSize;
    if (const auto browser = web_view_memory(web_view_of(hwnd_))) {
        f.browser_bytes = browser->bytes;
        f.browser_processes = browser->processes;
    }
    return f;
}

}  // namespace tarrowin
