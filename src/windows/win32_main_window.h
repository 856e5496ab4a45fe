// The main window on Win32 and the commands that act on it.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/bridge.h"
#include "core/config.h"
#include "core/self_check.h"
#include "core/window_place.h"

namespace tarrowin {

// Frameless, topmost, no taskbar button (tool window), resizable by its edges, transparent
// where the web view leaves it unpainted; `wc` sizes in logical pixels, scaled by the DPI.
// Placed at `at` (device pixels) when given, else at the top-left corner of the primary monitor's
// work area (clear of a taskbar at the top or left).
HWND create_main_window(const WindowConfig& wc, std::optional<ScreenPoint> at = std::nullopt);

// Where the player left the main window, when that place is on a connected monitor (device
// pixels, as the process is per-monitor DPI aware), from `settings` (the settings file of `p` as
// read at start; what it holds amiss goes to the log of `p`).
[[nodiscard]] std::optional<ScreenPoint> remembered_main_window_place(Platform& p,
                                                                      const SettingsFile& settings,
                                                                      const WindowConfig& wc);

// What the main window carries (give_window_state), told of everything that happens to the
// window while it lives, and destroyed with it.
class MainWindowState {
public:
    virtual ~MainWindowState() = default;
    virtual void resized(HWND) {}
    virtual void moved(HWND) {}
    virtual void activated(HWND, bool /*active*/) {}
    // The player can see it again (true) or no longer can: minimised, hidden (the hide hotkey),
    // restored or shown.
    virtual void visibility_changed(HWND, bool /*visible*/) {}
    // It got the keyboard focus (activation, a click).
    virtual void focused(HWND) {}
    // It is asked to close (WM_CLOSE) and is destroyed next.
    virtual void closing(HWND) {}
    // A hotkey of its own (win32_hotkeys.h) was pressed.
    virtual void hotkey(HWND, WPARAM /*id*/) {}
    // Where the window's place is stored whenever the player ends moving it and when it closes
    // (the settings file of the platform); none: nowhere.
    virtual Platform* place_keeper() { return nullptr; }
};
// Gives `hwnd` its state, in place of any before; the window destroys it when it is destroyed.
void give_window_state(HWND hwnd, std::unique_ptr<MainWindowState> state);
// The state the window carries, if any.
[[nodiscard]] MainWindowState* window_state(HWND hwnd);

// Runs `task` from the window's message queue once the message being handled is done (a modal
// loop dispatches it too); false when it could not be posted.
[[nodiscard]] bool post_task(HWND hwnd, std::function<void()> task);

// The window's DPI ÷ 96.
double window_scale(HWND hwnd);
// The DPI ÷ 96 of the monitor that holds the window, as the system has it for that monitor: not
// what a window the system runs at another DPI awareness is told.
double monitor_scale_of(HWND hwnd);

// The commands on the main window; also the self-check's host half (win32_self_check.cpp).
class Win32CommandHost final : public WindowHost, public SelfCheckHost {
public:
    explicit Win32CommandHost(HWND hwnd) : hwnd_(hwnd) {}
    ClipboardResult copy_to_clipboard(const std::string& value) override;
    void close_window() override;
    WindowResult resize_window(double width, double height) override;
    std::expected<void, LinkError> open_url(const std::string& url) override;
    WindowResult set_always_on_top(bool flag) override;
    bool is_portable() override;
    SaveChoice choose_save_path(const SaveDialogRequest& request) override;
    std::expected<void, FileWriteError> replace_file(const std::string& path,
                                                     std::string_view bytes) override;
    std::optional<MonitorFacts> monitor() override;
    void begin_drag() override;
    void begin_resize(WindowEdge edge) override;
    // Asked for by the self-check only, which then writes its probe with the next copy (and puts
    // the player's text back with the one after): the probe is kept out of clipboard history and
    // the cloud clipboard (ClipboardUse::passing); the player's text goes back as it was.
    SelfCheckHost* self_check_host() override {
        probe_next_copy_ = true;
        return this;
    }
    EngineCheckFacts engine() override;
    std::expected<ClipboardContents, ClipboardError> read_clipboard() override;
    ClipboardResult clear_clipboard() override;
    std::optional<WindowCheckFacts> window() override;
    MemoryCheckFacts memory() override;
    [[nodiscard]] bool report_for_notepad() const override { return true; }

private:
    HWND hwnd_;
    bool probe_next_copy_ = false;
};

// Posted by close_window after WM_CLOSE: ends the event loop with exit code 0.
inline constexpr UINT kExitMessage = WM_APP + 1;
// Carries a task of post_task (its LPARAM owns a std::function<void()>).
inline constexpr UINT kTaskMessage = WM_APP + 3;

}  // namespace tarrowin
