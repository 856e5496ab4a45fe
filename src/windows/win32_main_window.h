// The main window on Win32 and the commands that act on it.
#pragma once
#include <windows.h>

#include <functional>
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
// From now on the window's place is stored in the settings file of `p` whenever the player ends
// moving it and when it closes.
void keep_window_place(HWND hwnd, Platform& p);

// Runs `task` from the window's message queue once the message being handled is done (a modal
// loop dispatches it too); false when it could not be posted.
[[nodiscard]] bool post_task(HWND hwnd, std::function<void()> task);

// Called with the main window whenever its size changes.
void set_resize_listener(void (*listener)(HWND));
// Called with the main window whenever it moves on the screen.
void set_move_listener(void (*listener)(HWND));
// Called with the main window and the hotkey's id for each WM_HOTKEY (win32_hotkeys.h).
void set_hotkey_listener(void (*listener)(HWND, WPARAM));

// Called with the main window whenever it becomes the active window (true) or stops being it.
void set_activation_listener(void (*listener)(HWND, bool active));
// Called with the main window whenever the player can see it again (true) or no longer can:
// minimised, hidden (the hide hotkey), restored or shown.
void set_visibility_listener(void (*listener)(HWND, bool visible));
// Called with the main window whenever it gets the keyboard focus (activation, Alt+Tab).
void set_focus_listener(void (*listener)(HWND));
// Called with the main window when it is asked to close (WM_CLOSE), before it is destroyed.
void set_close_listener(void (*listener)(HWND));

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
