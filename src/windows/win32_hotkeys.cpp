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

std::expected<void, std::string> Win32Hotkeys::grab(const HotkeyBinding& binding) {
    const int id = static_cast<int>(ids_.size()) + 1;  // an application's ids lie below 0xC000
    if (!RegisterHotKey(hwnd_, id, hotkey_modifiers(binding.combo), hotkey_virtual_key(binding.combo)))
        return std::unexpected(system_error_text(GetLastError()));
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
    // with the game.
    ShowWindow(hwnd_, IsWindowVisible(hwnd_) ? SW_HIDE : SW_SHOWNOACTIVATE);
}

void Win32OverlayWindow::set_click_through(bool on) {
    // WS_EX_TRANSPARENT alone still takes the clicks on what the window draws; a layered window
    // with it is skipped by hit-testing altogether, child windows (the web view's) included. A
    // layered window shows nothing until its attributes are set: fully opaque, the page itself
    // showing the state.
    constexpr LONG kThrough = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    const LONG ex = GetWindowLongW(hwnd_, GWL_EXSTYLE);
    SetWindowLongW(hwnd_, GWL_EXSTYLE, on ? ex | kThrough : ex & ~kThrough);
    if (on) SetLayeredWindowAttributes(hwnd_, 0, 255, LWA_ALPHA);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tarrowin
