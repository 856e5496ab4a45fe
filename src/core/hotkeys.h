// Global hotkeys: which ones the settings file asks for, registering them through the platform
// with the log lines and the page's notice for those that fail, and what a pressed one does.
#pragma once
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/key_combo.h"
#include "core/platform.h"
#include "core/settings.h"

namespace tarrowin {

class HostMessages;

// The hotkeys to register, from the [hotkeys] section: a missing key gives the built-in
// combination, "none" no hotkey. A value that cannot be read, or a combination already taken by
// the hotkey before it, is logged (one line each) and the built-in combination used instead,
// when that is still free.
[[nodiscard]] std::vector<HotkeyBinding> hotkeys_from_settings(Platform& p, const SettingsFile& settings);

// Why one combination could not be registered, or success.
using HotkeyGrab = std::function<std::expected<void, HotkeyGrabError>(const HotkeyBinding&)>;

// Registers every binding through the platform's `grab`. What was registered goes to the log in
// one line; each failure in a line of its own with the combination and the reason; and the page
// is told once (a "notice" host message) which hotkeys are not available. The overlay works on
// without them. Returns the bindings that were registered.
std::vector<HotkeyBinding> register_hotkeys(Platform& p, const std::vector<HotkeyBinding>& bindings,
                                            const HotkeyGrab& grab, HostMessages& messages);

// For a platform that cannot offer click-through: the bindings without it, so that no hotkey is
// taken for it and the page never hears of the state. When the settings asked for it, the log
// says in one line that it is left out and `why`.
[[nodiscard]] std::vector<HotkeyBinding> without_click_through(Platform& p,
                                                               std::vector<HotkeyBinding> bindings,
                                                               std::string_view why);

// The log line of a platform that has no global hotkeys at all (Wayland without X11).
void log_hotkeys_unavailable(Platform& p, std::string_view why);

// The overlay's main window as the hotkeys change it, one per platform.
class OverlayWindow {
public:
    virtual ~OverlayWindow() = default;
    // Hides a shown window; shows a hidden one again where it was, on top, without taking focus
    // from the game.
    virtual void toggle_visible() = 0;
    // On: the window lets every mouse event through to what lies below it, and stays visible
    // and on top. Off: it takes the mouse again.
    virtual void set_click_through(bool on) = 0;
};

// What a pressed hotkey does. Click-through starts off in every run (it is never stored) and
// the page is told each change ("click_through" host state) so that it can show it.
class HotkeyActions {
public:
    void run(HotkeyAction action, OverlayWindow& window, HostMessages& messages);
    [[nodiscard]] bool click_through() const { return click_through_; }

private:
    bool click_through_ = false;
};

// Host message names the page understands.
inline constexpr std::string_view kHostNotice = "notice";
inline constexpr std::string_view kHostClickThrough = "click_through";

}  // namespace tarrowin
