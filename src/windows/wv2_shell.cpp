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

// The name every copy of the program marks its run with, per Windows logon (the Local\ namespace).
constexpr wchar_t kRunningMark[] = L"Local\\Tarrowin.Running";

// The main window's state in the program: its web view, its hotkeys and what they act on, where
// its place is kept, and the mark of this copy's run.
class Wv2Shell final : public WebView2View {
public:
    Wv2Shell(Platform& p, const AppConfig& config, const ShellCallbacks& callbacks)
        : WebView2View(config, callbacks), platform_(p) {}

    // Registers the configured hotkeys on `main`.
    void start_hotkeys(HWND main, const AppConfig& config) {
        if (config.hotkeys.empty()) return;  // none asked for (all turned off, or a test's window)
        overlay_ = std::make_unique<Win32OverlayWindow>(main);
        keys_ = std::make_unique<Win32Hotkeys>(main);
        // A second copy finds its hotkeys held by the first (the same settings file, the same
        // keys): the player hears that once, with the reason, rather than that another program
        // took them.
        const bool second = another_copy_runs();
        HostMessages unheard([](const std::string&) {});
        register_hotkeys(
            platform_, without_click_through(platform_, config.hotkeys, kNoClickThrough),
            [this](const HotkeyBinding& b) { return keys_->grab(b); }, second ? unheard : messages());
        if (!second) return;
        append_log_line(platform_, kSecondCopyLine);
        messages().post(kHostNotice, std::string(kSecondCopyNotice));
    }

    void hotkey(HWND, WPARAM id) override {
        if (!keys_) return;
        if (const auto action = keys_->action_of(id)) actions_.run(*action, *overlay_, messages());
    }
    Platform* place_keeper() override { return &platform_; }

private:
    // Whether another copy of the program runs under this Windows logon (one started before this one).
    bool another_copy_runs() {
        running_ = Win32Handle(CreateMutexW(nullptr, FALSE, kRunningMark));
        return running_.ok() && GetLastError() == ERROR_ALREADY_EXISTS;
    }

    Platform& platform_;
    std::unique_ptr<Win32Hotkeys> keys_;
    std::unique_ptr<Win32OverlayWindow> overlay_;
    HotkeyActions actions_;
    Win32Handle running_{nullptr};  // this logon's "a copy runs" mark, held while this one runs
};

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
            auto shell = std::make_unique<Wv2Shell>(p, config, callbacks);
            if (auto err = shell->begin()) internal_error("Failed to setup app: " + *err);
            main = create_main_window(config.window,
                                      remembered_main_window_place(p, config.settings, config.window));
            if (!main) internal_error("Failed to setup app: " + system_error_text(GetLastError()));
            Wv2Shell& state = *shell;
            give_window_state(main, std::move(shell));
            state.start_hotkeys(main, config);
            // The setup callback runs once the web view exists, from the adapter.
            state.place(main);
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == kExitMessage) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The loop may end with the window still there (an exit asked for without a close): it is
    // closed now, as the system closes it, its web view with it, while the apartment the view
    // belongs to is still there.
    if (main && IsWindow(main)) SendMessageW(main, WM_CLOSE, 0, 0);
    return {static_cast<int>(msg.wParam), std::nullopt};
}

}  // namespace tarrowin
