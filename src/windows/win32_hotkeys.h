// Global hotkeys on Windows: RegisterHotKey for the main window on its own (the UI) thread, so
// that each press arrives as WM_HOTKEY in that window's queue; and the main window as the hotkeys
// change it.
#pragma once
#include <windows.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hotkeys.h"
#include "core/platform_errors.h"

namespace tarrowin {

// MOD_ flags (with MOD_NOREPEAT: a held key toggles once) and the virtual-key code.
[[nodiscard]] UINT hotkey_modifiers(const KeyCombo& combo);
[[nodiscard]] UINT hotkey_virtual_key(const KeyCombo& combo);

class Win32Hotkeys {
public:
    explicit Win32Hotkeys(HWND hwnd) : hwnd_(hwnd) {}
    ~Win32Hotkeys();  // unregisters every hotkey it registered
    Win32Hotkeys(const Win32Hotkeys&) = delete;
    Win32Hotkeys& operator=(const Win32Hotkeys&) = delete;

    // The error is the system's reason (ERROR_HOTKEY_ALREADY_REGISTERED when another program
    // holds the combination).
    [[nodiscard]] std::expected<void, HotkeyGrabError> grab(const HotkeyBinding& binding);
    // The action of a WM_HOTKEY's id, when the id is one of these.
    [[nodiscard]] std::optional<HotkeyAction> action_of(WPARAM id) const;

private:
    HWND hwnd_;
    std::vector<std::pair<int, HotkeyAction>> ids_;
};

class Win32OverlayWindow final : public OverlayWindow {
public:
    explicit Win32OverlayWindow(HWND hwnd) : hwnd_(hwnd) {}
    void toggle_visible() override;
    void set_click_through(bool on) override;

private:
    HWND hwnd_;
};

}  // namespace tarrowin
