// Key combinations of the global hotkeys ("Ctrl+Alt+H"), read and checked here for every
// platform; each platform maps a combination to its own key codes.
#pragma once
#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace tarrowin {

// Modifier bits of a combination.
enum Modifier : unsigned { kModCtrl = 1u << 0, kModAlt = 1u << 1, kModShift = 1u << 2, kModSuper = 1u << 3 };

// The key a combination ends in. Letters, digits and function keys only: they sit on the same
// keys in every layout a player is likely to have, and both platforms name them the same way.
enum class KeyKind { letter, digit, function };

struct KeyCombo {
    unsigned modifiers = 0;  // Modifier bits
    KeyKind kind = KeyKind::letter;
    int number = 0;  // letter: 0 = A … 25 = Z; digit: 0 … 9; function: 1 = F1 … 24 = F24
    bool operator==(const KeyCombo&) const = default;
};

inline constexpr int kMaxFunctionKey = 24;  // F24: the last function key Windows has a code for

// Reads "Ctrl+Alt+H": modifier names (Ctrl or Control, Alt, Shift, Super or Win) and one key,
// joined by "+", in any order and any case, blanks around the parts ignored. At least one of
// Ctrl, Alt and Super is required: a global hotkey without one would take a key the game needs.
// The error says what is wrong, for the log.
[[nodiscard]] std::expected<KeyCombo, std::string> parse_key_combo(std::string_view text);
// The combination as the settings file and the log write it: "Ctrl+Alt+Shift+Super+H".
[[nodiscard]] std::string key_combo_text(const KeyCombo& combo);

enum class HotkeyAction { toggle_visible, toggle_click_through };

struct HotkeyBinding {
    HotkeyAction action;
    KeyCombo combo;
};

// One hotkey of the settings file: its key in the [hotkeys] section, its built-in combination
// and what it does, in the words of the log and the page.
struct HotkeyDefault {
    HotkeyAction action;
    std::string_view key;
    std::string_view combo;
    std::string_view what;
};
inline constexpr std::string_view kHotkeysSection = "hotkeys";
// A value that turns a hotkey off.
inline constexpr std::string_view kHotkeyOff = "none";
inline constexpr std::array<HotkeyDefault, 2> kHotkeyDefaults{{
    {HotkeyAction::toggle_visible, "hide", "Ctrl+Alt+H", "显示/隐藏窗口"},
    {HotkeyAction::toggle_click_through, "click_through", "Ctrl+Alt+T", "鼠标穿透开/关"},
}};
[[nodiscard]] const HotkeyDefault& hotkey_default(HotkeyAction action);

}  // namespace tarrowin
