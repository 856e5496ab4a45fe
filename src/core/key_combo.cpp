/*
 * Parses hotkey text such as "Ctrl+Alt+H" into a KeyCombo, and writes a KeyCombo back as text.
 * parse_key_combo splits the text on '+', lower-cases each trimmed part, and looks it up first
 * among the modifier names, then as a key name. key_combo_text writes the modifiers in
 * kModifierTexts order and then the key, so "alt+control+h" comes back as "Ctrl+Alt+H". Error
 * texts come from the combo_* helpers in messages.cpp and are meant for the log.
 */
#include "core/key_combo.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/messages.h"
#include "core/text.h"

namespace tarrowin {
namespace {

// Folds only ASCII A–Z; every other byte, including the bytes of UTF-8 text, is copied unchanged,
// so a non-ASCII name never matches.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct ModifierName {
    std::string_view name;
    unsigned bit;
};
// Lower-case spellings that are matched against the lowered part. Two spellings can share one bit,
// so "Ctrl+Control+H" counts as a repeated modifier.
constexpr std::array<ModifierName, 6> kModifierNames{{
    {"ctrl", kModCtrl},
    {"control", kModCtrl},
    {"alt", kModAlt},
    {"shift", kModShift},
    {"super", kModSuper},
    {"win", kModSuper},
}};
// In the order the text names them.
constexpr std::array<ModifierName, 4> kModifierTexts{{
    {"Ctrl", kModCtrl},
    {"Alt", kModAlt},
    {"Shift", kModShift},
    {"Super", kModSuper},
}};

// A key name: one letter or digit, or F1 … F24.
std::optional<KeyCombo> key_named(std::string_view lowered) {
    // Letters map to 0–25, so "h" gives 7.
    if (lowered.size() == 1 && lowered[0] >= 'a' && lowered[0] <= 'z')
        return KeyCombo{0, KeyKind::letter, lowered[0] - 'a'};
    if (lowered.size() == 1 && lowered[0] >= '0' && lowered[0] <= '9')
        return KeyCombo{0, KeyKind::digit, lowered[0] - '0'};
    // Accepts two or three characters after the 'f', with no leading zero. "f1" to "f24" pass;
    // "f0" and "f01" fail, and "f25" fails the kMaxFunctionKey bound.
    if (lowered.size() >= 2 && lowered.size() <= 3 && lowered[0] == 'f' && lowered[1] != '0') {
        int n = 0;
        const auto [end, ec] = std::from_chars(lowered.data() + 1, lowered.data() + lowered.size(), n);
        // The whole rest must be digits: if from_chars stops early, as in "f1x", the name is
        // rejected.
        if (ec == std::errc() && end == lowered.data() + lowered.size() && n >= 1 && n <= kMaxFunctionKey)
            return KeyCombo{0, KeyKind::function, n};
    }
    return std::nullopt;
}

std::string key_text(const KeyCombo& c) {
    switch (c.kind) {
        case KeyKind::letter: return std::string(1, static_cast<char>('A' + c.number));
        case KeyKind::digit: return std::string(1, static_cast<char>('0' + c.number));
        case KeyKind::function: return "F" + std::to_string(c.number);
    }
    return {};
}

}  // namespace

std::expected<KeyCombo, std::string> parse_key_combo(std::string_view text) {
    text = trim(text);
    // Text made only of blanks is rejected here, before any splitting.
    if (text.empty()) return std::unexpected(std::string(kComboEmpty));
    KeyCombo combo;
    std::optional<std::string> key;  // the key's name as written
    for (std::size_t start = 0;;) {
        const auto plus = text.find('+', start);
        // When no '+' is left, plus is npos and substr takes the rest of the text.
        const std::string_view part = trim(text.substr(start, plus - start));
        // An empty part catches a leading, trailing or doubled '+': "Ctrl++H" and "Ctrl+Alt+" both
        // fail here.
        if (part.empty()) return std::unexpected(combo_name_missing(text));
        const std::string name = lower(part);
        const auto mod = std::find_if(kModifierNames.begin(), kModifierNames.end(),
                                      [&](const ModifierName& m) { return m.name == name; });
        if (mod != kModifierNames.end()) {
            // Each modifier may appear only once; repeats are detected by its bit.
            if (combo.modifiers & mod->bit) return std::unexpected(combo_modifier_twice(part));
            combo.modifiers |= mod->bit;
        } else if (const auto k = key_named(name)) {
            // A second key is refused, and the error names both keys as written, e.g. "H" and "J"
            // in "Ctrl+H+J".
            if (key) return std::unexpected(combo_two_keys(*key, part));
            key = std::string(part);
            combo.kind = k->kind;
            combo.number = k->number;
        } else {
            return std::unexpected(combo_unknown_key(part));
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // Modifiers with no key, such as "Ctrl+Alt", fail here. "Shift+H" fails just below because it
    // has neither Ctrl, Alt nor Super.
    if (!key) return std::unexpected(std::string(kComboModifiersOnly));
    if (!(combo.modifiers & (kModCtrl | kModAlt | kModSuper)))
        return std::unexpected(std::string(kComboWithoutCtrlAltSuper));
    return combo;
}

std::string key_combo_text(const KeyCombo& combo) {
    std::string out;
    // kModifierTexts sets the output order, so modifiers Ctrl|Alt (3) with letter 7 give
    // "Ctrl+Alt+H", and the spelling "Win" comes back as "Super".
    for (const ModifierName& m : kModifierTexts)
        if (combo.modifiers & m.bit) out += std::string(m.name) + "+";
    return out + key_text(combo);
}

const HotkeyDefault& hotkey_default(HotkeyAction action) {
    // Both HotkeyAction values have an entry in kHotkeyDefaults, so the search finds one to
    // dereference.
    return *std::find_if(kHotkeyDefaults.begin(), kHotkeyDefaults.end(),
                         [&](const HotkeyDefault& d) { return d.action == action; });
}

}  // namespace tarrowin
