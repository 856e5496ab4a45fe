#include "windows/win32_hotkeys.h"

#include "windows/win32_text.h"

namespace tarrowin {

UINT hotkey_modifiers(const KeyCombo& combo) {
    UINT m = MOD_NOREPEAT;
    if (combo.modifiers & kModCtrl) m |= MOD_CONTROL;
    if (combo.modifiers & kModAlt) m |= MOD_ALT;
    if (combo.modifiers & kModShift) m |= MOD_SHIFT;
    if (combo.modifiers & kModSuper) m |= MOD_WIN;
    return m;
}

UINT hotkey_virtual_key(const KeyCombo& combo) {
    switch (combo.kind) {
        case KeyKind::letter: return 'A' + static_cast<UINT>(combo.number);
        case KeyKind::digit: return '0' + static_cast<UINT>(combo.number);
        case KeyKind::function: return VK_F1 + static_cast<UINT>(combo.number - 1);
    }
    return 0;
}

Win32Hotkeys::~Win32Hotkeys() {
    for (const auto& [id, action] : ids_) UnregisterHotKey(hwnd_, id);
}

std::expected<void, HotkeyGrabError> Win32Hotkeys::grab(const HotkeyBinding& binding) {
    const int id = static_cast<int>(ids_.size()) + 1;  // an application's ids lie below 0xC000
    if (!RegisterHotKey(hwnd_, id, hotkey_modifiers(binding.combo), hotkey_virtual_key(binding.combo)))
        return std::unexpected(
            HotkeyGrabError{HotkeyGrabError::Kind::system, system_error_text(GetLastError())});
    ids_.emplace_back(id, binding.action);
    return {};
}

std::optional<HotkeyAction> Win32Hotkeys::action_of(WPARAM id) const {
    for (const auto& [mine, action] : ids_)
        if (static_cast<WPARAM>(mine) == id) return action;
    return std::nullopt;
}

void Win32OverlayWindow::toggle_visible() {
    // A hidden window keeps its place and its topmost state; shown again it leaves the keyboard
    // with the game. A minimised one (the system menu still offers Minimise, and without a
    // taskbar button nothing else restores it) comes back as well, in its place before.
    const bool shown = IsWindowVisible(hwnd_) && !IsIconic(hwnd_);
    ShowWindow(hwnd_, shown ? SW_HIDE : SW_SHOWNOACTIVATE);
}

// Never reached: the shell registers no click-through hotkey here (kNoClickThrough), and the
// window is never made layered.
void Win32OverlayWindow::set_click_through(bool) {}

}  // namespace tarrowin
