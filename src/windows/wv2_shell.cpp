// The Windows shell: the main window, its event loop, and the web view from the WebView2
// runtime. The runtime's loader library is loaded at run time, so that a machine without it
// gets an ordinary, reported start-up failure rather than a missing-DLL error before main.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "core/hotkeys.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/shell.h"
#include "diag/diagnostics.h"
#include "windows/win32_handle.h"
#include "windows/win32_hotkeys.h"
#include "windows/win32_main_window.h"
#include "windows/win32_text.h"
#include "windows/wv2_adapter.h"
#include "windows/wv2_shell.h"

namespace tarrowin {
namespace {

constexpr UINT kReadyMessage = WM_APP + 2;

// The UI thread's single-threaded COM apartment, for the life of the event loop: the WebView2
// runtime creates nothing on a thread outside one (CO_E_NOTINITIALIZED), and the shell's own
// calls (ShellExecuteW) expect one too.
class ComApartment {
public:
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    [[nodiscard]] HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// The main window's hotkeys, for the window procedure's WM_HOTKEY.
struct Overlay {
    std::unique_ptr<Win32Hotkeys> keys;
    std::unique_ptr<Win32OverlayWindow> window;
    HotkeyActions actions;
    Win32Handle running{nullptr};  // the session's "a copy runs" mark, held while this one runs
};
Overlay g_overlay;

// The name every copy of the program marks its run with, per session.
constexpr wchar_t kRunningMark[] = L"Local\\Tarrowin.Running";

// Whether another copy of the program runs in this session (one started before this one).
bool another_copy_runs() {
    g_overlay.running = Win32Handle(CreateMutexW(nullptr, FALSE, kRunningMark));
    return g_overlay.running.ok() && GetLastError() == ERROR_ALREADY_EXISTS;
}

void on_hotkey(HWND, WPARAM id) {
    if (!g_overlay.keys) return;
    if (const auto action = g_overlay.keys->action_of(id))
        g_overlay.actions.run(*action, *g_overlay.window, page_messages());
}

void start_hotkeys(HWND main, const AppConfig& config) {
    if (config.hotkeys.empty()) return;  // none asked for (all turned off, or a test's window)
    g_overlay.window = std::make_unique<Win32OverlayWindow>(main);
    g_overlay.keys = std::make_unique<Win32Hotkeys>(main);
    set_hotkey_listener(on_hotkey);
    // A second copy finds its hotkeys held by the first (the same settings file, the same keys):
    // the player hears that once, with the reason, rather than that another program took them.
    const bool second = another_copy_runs();
    HostMessages unheard([](const std::string&) {});
    register_hotkeys(
        platform(), without_click_through(platform(), config.hotkeys, kNoClickThrough),
        [](const HotkeyBinding& b) { return g_overlay.keys->grab(b); }, second ? unheard : page_messages());
    if (!second) return;
    append_log_line(kSecondCopyLine);
    page_messages().post(kHostNotice, std::string(kSecondCopyNotice));
}

}  // namespace

ShellResult run_wv2_shell(Platform& p, const AppConfig& config, const ShellCallbacks& callbacks) {
    const ComApartment apartment;
    if (FAILED(apartment.result()))
        return {1, "CoInitializeEx (single-threaded apartment): " +
                       system_error_text(static_cast<DWORD>(apartment.result()))};
    PostThreadMessageW(GetCurrentThreadId(), kReadyMessage, 0, 0);
    MSG msg;
    HWND main = nullptr;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kReadyMessage) {
            // The loader and the runtime first: without them the window would stand on the
            // screen empty (transparent, yet taking clicks) behind the failure box.
            if (auto err = begin_web_view(config, callbacks)) internal_error("Failed to setup app: " + *err);
            main = create_main_window(config.window,
                                      remembered_main_window_place(p, config.settings, config.window));
            if (!main) internal_error("Failed to setup app: " + system_error_text(GetLastError()));
            keep_window_place(main, p);
            follow_main_window();
            start_hotkeys(main, config);
            // The setup callback runs once the web view exists, from the adapter.
            place_web_view(main);
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == kExitMessage) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    close_web_view();
    g_overlay.keys.reset();
    return {static_cast<int>(msg.wParam), std::nullopt};
}

}  // namespace tarrowin
