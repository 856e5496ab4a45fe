#include "windows/win32_main_window.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/product.h"
#include "windows/win32_clipboard.h"
#include "windows/win32_commands.h"
#include "windows/win32_file_dialog.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"

namespace tarrowin {
namespace {

constexpr wchar_t kWindowClass[] = L"TarrowinMain";

// Per-monitor DPI functions exist from Windows 8.1/10 on: look them up rather than link them.
template <class F>
F user32_or_shcore(const char* name) {
    for (const wchar_t* dll : {L"user32.dll", L"shcore.dll"})
        if (HMODULE m = LoadLibraryW(dll))
            if (auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)))) return f;
    return nullptr;
}

UINT dpi_of(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static auto fn = user32_or_shcore<GetDpiForWindowFn>("GetDpiForWindow");
    if (fn && hwnd) return fn(hwnd);
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The monitor's effective DPI, else the system's.
UINT monitor_dpi(HMONITOR mon) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static auto fn = user32_or_shcore<GetDpiForMonitorFn>("GetDpiForMonitor");
    UINT dx = 96, dy = 96;
    if (mon && fn && SUCCEEDED(fn(mon, 0 /* MDT_EFFECTIVE_DPI */, &dx, &dy))) return dx;
    return dpi_of(nullptr);
}

// The monitor's effective DPI as a per-monitor aware thread sees it, whatever the calling
// thread's awareness (a thread the system runs at another awareness is told other values).
UINT own_monitor_dpi(HMONITOR mon) {
    using SetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    static auto set = user32_or_shcore<SetContextFn>("SetThreadDpiAwarenessContext");
    const DPI_AWARENESS_CONTEXT before = set ? set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) : nullptr;
    const UINT dpi = monitor_dpi(mon);
    if (before) set(before);
    return dpi;
}

// Windows 11 rounds a frameless window's corners and draws a border line around it, both over
// the page's own (transparent) corners: neither, here. Earlier systems know neither attribute
// and refuse them, which changes nothing.
void drop_system_frame_look(HWND hwnd) {
    using SetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    static const auto set = [] {
        HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return dwm ? reinterpret_cast<SetAttributeFn>(
                         reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")))
                   : nullptr;
    }();
    if (!set) return;
    constexpr DWORD kCornerPreference = 33,
                    kBorderColor = 34;         // DWMWA_WINDOW_CORNER_PREFERENCE, _BORDER_COLOR
    constexpr int kDoNotRound = 1;             // DWMWCP_DONOTROUND
    constexpr COLORREF kNoColor = 0xFFFFFFFE;  // DWMWA_COLOR_NONE
    (void)set(hwnd, kCornerPreference, &kDoNotRound, sizeof kDoNotRound);
    (void)set(hwnd, kBorderColor, &kNoColor, sizeof kNoColor);
}

// Where a new window goes when the player has left none: the top-left corner of the primary
// monitor's work area, where the system starts placing new windows. The system's own choice
// (CW_USEDEFAULT) is for overlapped windows only: for a pop-up window "the x and y parameters
// are set to zero" (CreateWindowEx, Win32 documentation), under a taskbar at the top or left.
POINT default_place() {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi)) return {0, 0};
    return {mi.rcWork.left, mi.rcWork.top};
}

// The window's top-left corner, unless it is minimised (then it sits far off every screen) or
// maximised (a double click on the title bar does that; its place before is the one to keep).
void store_place(HWND hwnd, MainWindowState* state) {
    Platform* keeper = state ? state->place_keeper() : nullptr;
    RECT r;
    if (!keeper || IsIconic(hwnd) || IsZoomed(hwnd) || !GetWindowRect(hwnd, &r)) return;
    remember_window_place(*keeper, {r.left, r.top});
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    MainWindowState* state = window_state(hwnd);
    switch (msg) {
        case WM_NCCALCSIZE:
            // No frame: the client area is the whole window (maximised too, as WM_GETMINMAXINFO
            // makes the window itself the work area).
            if (wp) return 0;
            break;
        case WM_SIZE:
            // Minimised, the client area is 0 x 0: the view keeps the size it had, or the page
            // would lay itself out at nothing (Microsoft's sample host leaves the bounds alone then).
            if (state && wp != SIZE_MINIMIZED) state->resized(hwnd);
            if (state && (wp == SIZE_MINIMIZED || wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED))
                state->visibility_changed(hwnd, wp != SIZE_MINIMIZED && IsWindowVisible(hwnd));
            return 0;
        case WM_SHOWWINDOW:
            if (state && lp == 0) state->visibility_changed(hwnd, wp && !IsIconic(hwnd));
            break;
        case WM_SETFOCUS:
            if (state) state->focused(hwnd);
            return 0;
        case WM_MOVE:
            if (state) state->moved(hwnd);
            return 0;
        case WM_GETMINMAXINFO: {
            // A window without a caption is maximised over the whole monitor, the taskbar
            // included; this one fills the monitor's work area.
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) {
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the limits travel as the LPARAM
                auto* limits = reinterpret_cast<MINMAXINFO*>(lp);
                limits->ptMaxPosition = {mi.rcWork.left - mi.rcMonitor.left,
                                         mi.rcWork.top - mi.rcMonitor.top};
                limits->ptMaxSize = {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
            }
            return 0;
        }
        case WM_GETDPISCALEDSIZE: {
            // The size for a scale change to come. The system's own adds the frame of a
            // WS_THICKFRAME window, which this one does not draw (see WM_NCCALCSIZE): the same
            // size scaled, so the logical size stays. The size to scale is the one passed in, "the
            // pending size of the window after a user-initiated move or a call to SetWindowPos",
            // which during a resize is not the window's size of the moment ("WM_GETDPISCALEDSIZE",
            // Win32 documentation).
            const double ratio = static_cast<double>(wp) / dpi_of(hwnd);
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the size travels as the LPARAM
            auto* size = reinterpret_cast<SIZE*>(lp);
            size->cx = std::lround(size->cx * ratio);
            size->cy = std::lround(size->cy * ratio);
            return TRUE;
        }
        case WM_DPICHANGED: {
            // Moved onto a monitor of another scale: per-monitor aware windows resize themselves,
            // to the rectangle the system suggests (the same logical size at the new scale).
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the suggested rectangle travels as the LPARAM
            const RECT& r = *reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_HOTKEY:
            if (state) state->hotkey(hwnd, wp);
            return 0;
        case WM_ACTIVATE:
            if (state) state->activated(hwnd, LOWORD(wp) != WA_INACTIVE);
            // The default handling still moves the keyboard focus.
            break;
        case WM_EXITSIZEMOVE:  // the player let go of the window after moving (or sizing) it
            store_place(hwnd, state);
            return 0;
        case WM_CLOSE:
            store_place(hwnd, state);
            // The web view goes while its window is still there (DefWindowProc destroys it next).
            if (state) state->closing(hwnd);
            break;
        case kTaskMessage: {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): post_task's pointer travels as the LPARAM
            const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lp));
            (*task)();
            return 0;
        }
        case WM_NCDESTROY:
            // The window's state goes with it.
            give_window_state(hwnd, nullptr);
            break;
        case WM_DESTROY:
        case kExitMessage: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// SetWindowPos failed: the error it left.
WindowError set_window_pos_failed() {
    return {.kind = WindowError::Kind::system, .call = "SetWindowPos", .code = GetLastError()};
}

}  // namespace

void give_window_state(HWND hwnd, std::unique_ptr<MainWindowState> state) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the window keeps its state as its user data
    const std::unique_ptr<MainWindowState> before(reinterpret_cast<MainWindowState*>(
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()))));
    (void)state.release();  // the window's now, until WM_NCDESTROY or the next state
}

MainWindowState* window_state(HWND hwnd) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the window keeps its state as its user data
    return reinterpret_cast<MainWindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

double window_scale(HWND hwnd) { return dpi_of(hwnd) / 96.0; }

double monitor_scale_of(HWND hwnd) {
    return own_monitor_dpi(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)) / 96.0;
}

HWND create_main_window(const WindowConfig& wc, std::optional<ScreenPoint> at) {
    // Per-monitor DPI awareness comes from the manifest (tarrowin.manifest), before any code runs.
    HINSTANCE self = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = window_proc;
    cls.hInstance = self;
    cls.hIcon = LoadIconW(self, MAKEINTRESOURCEW(TARROWIN_ICON_ID));
    cls.hIconSm =
        static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(TARROWIN_ICON_ID), IMAGE_ICON, 16, 16, 0));
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = kWindowClass;
    RegisterClassExW(&cls);

    DWORD ex = WS_EX_NOREDIRECTIONBITMAP;  // nothing of its own is painted: what lies behind shows
    if (wc.always_on_top) ex |= WS_EX_TOPMOST;
    if (wc.skip_taskbar) ex |= WS_EX_TOOLWINDOW;
    DWORD style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if (wc.resizable) style |= WS_THICKFRAME;
    // Sized for the monitor it is created on: a per-monitor aware window that starts on a monitor
    // of another scale than the system's gets no WM_DPICHANGED, and would keep a size made for
    // the system's scale. The monitor's scale is checked again once the window exists.
    const auto device = [&](double logical, UINT dpi) {
        return static_cast<int>(std::lround(logical * dpi / 96.0));
    };
    const POINT place = at ? POINT{at->x, at->y} : default_place();
    UINT dpi = monitor_dpi(MonitorFromPoint(place, MONITOR_DEFAULTTONEAREST));
    HWND hwnd =
        CreateWindowExW(ex, kWindowClass, to_wide(wc.title).c_str(), style, place.x, place.y,
                        device(wc.width, dpi), device(wc.height, dpi), nullptr, nullptr, self, nullptr);
    if (!hwnd) return nullptr;
    drop_system_frame_look(hwnd);
    if (const UINT now = dpi_of(hwnd); now != dpi) {
        dpi = now;
        SetWindowPos(hwnd, nullptr, 0, 0, device(wc.width, dpi), device(wc.height, dpi),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The frame is computed once before WM_NCCALCSIZE can be answered: compute it again.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (wc.visible) ShowWindow(hwnd, SW_SHOW);
    if (wc.focus) SetForegroundWindow(hwnd);
    return hwnd;
}

std::optional<ScreenPoint> remembered_main_window_place(Platform& p, const SettingsFile& settings,
                                                        const WindowConfig& wc) {
    std::vector<ScreenRect> monitors;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT r, LPARAM out) -> BOOL {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the list travels as the LPARAM
            reinterpret_cast<std::vector<ScreenRect>*>(out)->push_back(
                {r->left, r->top, r->right - r->left, r->bottom - r->top});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    const double scale = dpi_of(nullptr) / 96.0;
    return remembered_window_place(p, settings, static_cast<int>(std::lround(wc.width * scale)), scale,
                                   monitors);
}

bool post_task(HWND hwnd, std::function<void()> task) {
    // The window procedure's once posted (kTaskMessage); taken back if the post fails.
    auto* posted = std::make_unique<std::function<void()>>(std::move(task)).release();
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the message carries it to the window procedure
    if (PostMessageW(hwnd, kTaskMessage, 0, reinterpret_cast<LPARAM>(posted))) return true;
    const std::unique_ptr<std::function<void()>> taken_back(posted);
    return false;
}

std::optional<MonitorFacts> Win32CommandHost::monitor() {
    HMONITOR mon = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!mon || !GetMonitorInfoW(mon, &mi)) return std::nullopt;
    const RECT& r = mi.rcMonitor;
    return MonitorFacts{r.right - r.left, r.bottom - r.top, monitor_dpi(mon) / 96.0};
}

// WebView2 moves the window itself over "-webkit-app-region: drag" where it has non-client
// regions; an older runtime runs the drag-region script instead, whose press comes here, and
// the system's own move loop takes over as if the press had landed on a caption.
void Win32CommandHost::begin_drag() {
    // The press may be over already (the message comes after it): a move started then would
    // follow the pointer until the next click.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (!(GetAsyncKeyState(button) & 0x8000)) return;
    POINT at{};
    GetCursorPos(&at);
    ReleaseCapture();  // the web view's, taken with the press
    PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
}

// The web view covers the whole window, border included, so the page's edge-resize script
// (shell/edge_resize_script.h) reports a press on the border, and the system's own sizing loop
// takes over from there, as if the press had landed on a frame.
void Win32CommandHost::begin_resize(WindowEdge edge) {
    static constexpr WPARAM kHits[] = {HTTOP,      HTBOTTOM,  HTRIGHT,       HTLEFT,
                                       HTTOPRIGHT, HTTOPLEFT, HTBOTTOMRIGHT, HTBOTTOMLEFT};
    // The press may be over already (the message comes after it): a sizing loop started then
    // would follow the pointer until the next click.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (IsZoomed(hwnd_) || !(GetWindowLongW(hwnd_, GWL_STYLE) & WS_THICKFRAME) ||
        !(GetAsyncKeyState(button) & 0x8000))
        return;
    POINT at{};
    GetCursorPos(&at);
    ReleaseCapture();  // the web view's, taken with the press
    PostMessageW(hwnd_, WM_NCLBUTTONDOWN, kHits[static_cast<int>(edge)], MAKELPARAM(at.x, at.y));
}

ClipboardResult Win32CommandHost::copy_to_clipboard(const std::string& value) {
    return win_copy_to_clipboard(
        hwnd_, value, std::exchange(probe_next_copy_, false) ? ClipboardUse::passing : ClipboardUse::players);
}

void Win32CommandHost::close_window() {
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);  // a failure to post is ignored: the exit below still ends the loop
    if (!PostMessageW(hwnd_, kExitMessage, 0, 0) &&
        !PostThreadMessageW(GetCurrentThreadId(), kExitMessage, 0, 0))
        ExitProcess(0);
}

WindowResult Win32CommandHost::resize_window(double width, double height) {
    const double scale = window_scale(hwnd_);
    const double w = std::round(width * scale), h = std::round(height * scale);
    // Win32 sizes are device pixels in 16-bit signed ranges; a DPI below 96 can round to 0.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 32767 || h > 32767)
        return std::unexpected(
            WindowError{.kind = WindowError::Kind::size_out_of_range, .width = width, .height = height});
    if (!SetWindowPos(hwnd_, nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        return std::unexpected(set_window_pos_failed());
    return {};
}

namespace {

// The shell loads its extensions into this process for a save dialog or a link's launch, and
// any of them may set a crash filter of its own: the crash box would then never come.
void take_back_crash_filter() {
    if (reclaim_win32_crash_filter()) append_log_line(kCrashFilterReclaimed);
}

}  // namespace

std::expected<void, LinkError> Win32CommandHost::open_url(const std::string& url) {
    auto opened = win_open_url(url);
    take_back_crash_filter();
    return opened;
}

WindowResult Win32CommandHost::set_always_on_top(bool flag) {
    if (!SetWindowPos(hwnd_, flag ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
        return std::unexpected(set_window_pos_failed());
    return {};
}

bool Win32CommandHost::is_portable() { return win_is_portable(); }

SaveChoice Win32CommandHost::choose_save_path(const SaveDialogRequest& request) {
    auto chosen = show_save_dialog(hwnd_, request);
    take_back_crash_filter();
    return chosen;
}

std::expected<void, FileWriteError> Win32CommandHost::replace_file(const std::string& path,
                                                                   std::string_view bytes) {
    return platform().replace_file(path, bytes);
}

}  // namespace tarrowin
