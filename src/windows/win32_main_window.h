// The main window on Win32 and the commands that act on it.
#pragma once
#include <windows.h>

#include <string>

#include "core/bridge.h"
#include "core/config.h"

namespace tarrowin {

// Frameless, topmost, no taskbar button (tool window), resizable by its edges, transparent
// where the web view leaves it unpainted; `wc` sizes in logical pixels, scaled by the DPI.
HWND create_main_window(const WindowConfig& wc);

// Called with the main window whenever its size changes.
void set_resize_listener(void (*listener)(HWND));

// Called with the main window whenever it becomes the active window (true) or stops being it.
void set_activation_listener(void (*listener)(HWND, bool active));

// The window's DPI ÷ 96.
double window_scale(HWND hwnd);

class Win32CommandHost final : public WindowHost {
public:
    explicit Win32CommandHost(HWND hwnd) : hwnd_(hwnd) {}
    CommandResult copy_to_clipboard(const std::string& value) override;
    void close_window() override;
    CommandResult resize_window(double width, double height) override;
    CommandResult open_url(const std::string& url) override;
    CommandResult set_always_on_top(bool flag) override;
    bool is_portable() override;
    std::optional<MonitorFacts> monitor() override;
    void begin_drag() override;

private:
    HWND hwnd_;
};

// Posted by close_window after WM_CLOSE: ends the event loop with exit code 0.
inline constexpr UINT kExitMessage = WM_APP + 1;

}  // namespace tarrowin
