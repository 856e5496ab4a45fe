/*
 * Turns the [hotkeys] settings into bindings, registers them through a grab function the caller
 * supplies, and runs a pressed hotkey's action. hotkeys_from_settings walks kHotkeyDefaults in
 * table order, so an earlier hotkey keeps a combination that two of them ask for. Its result feeds
 * register_hotkeys, after without_click_through has dropped the click-through binding on a
 * platform that lacks it. register_hotkeys writes log lines, records the outcome for the
 * self-check and posts one page notice that lists the failures. HotkeyActions keeps the
 * click-through flag that run toggles and publishes as a host state.
 */
#include "core/hotkeys.h"

#include <algorithm>

#include "core/host_messages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/self_check.h"

namespace tarrowin {
namespace {

// "none" in any case, blanks around it ignored.
bool is_off(std::string_view value) {
    // An empty or all-blank value is not "none", so it falls through to parse_key_combo, which
    // rejects it as empty; the hotkey then gets its built-in combination.
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    // Cuts the value to the span from the first to the last non-blank character, so "  NONE\t"
    // becomes "NONE", four characters long.
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    // Only the value's A–Z are folded to lower case before the comparison with kHotkeyOff, so
    // "None" and "NONE" match. The four-iterator std::equal also compares lengths, so "nonex" does
    // not match.
    return std::equal(value.begin(), value.end(), kHotkeyOff.begin(), kHotkeyOff.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

std::vector<HotkeyBinding> hotkeys_from_settings(Platform& p, const SettingsFile& settings) {
    std::vector<HotkeyBinding> out;
    // Looks only at the bindings chosen so far, so a combination counts as taken only by an entry
    // earlier in kHotkeyDefaults.
    const auto taken = [&](const KeyCombo& c) {
        return std::any_of(out.begin(), out.end(), [&](const HotkeyBinding& b) { return b.combo == c; });
    };
    for (const HotkeyDefault& d : kHotkeyDefaults) {
        const std::string where = hotkey_setting_name(kHotkeysSection, d.key);
        // Both built-in combinations in kHotkeyDefaults parse, so value() yields the fallback
        // here.
        const KeyCombo fallback = parse_key_combo(d.combo).value();
        const auto given = settings.get(kHotkeysSection, d.key);
        // "none" drops this hotkey without writing any log line.
        if (given && is_off(*given)) continue;
        std::optional<KeyCombo> combo;
        if (given) {
            auto parsed = parse_key_combo(*given);
            // An unreadable value or a duplicate is logged and leaves `combo` empty, so the
            // fallback below is tried next.
            if (!parsed) append_log_line(p, hotkey_invalid_line(where, *given, parsed.error(), d.combo));
            else if (taken(*parsed)) append_log_line(p, hotkey_duplicate_line(where, *given, d.combo));
            else combo = *parsed;
        }
        // Example: hide = Ctrl+Alt+T claims that combination first. click_through has no value,
        // finds its default Ctrl+Alt+T taken, is logged and gets no hotkey.
        if (!combo && taken(fallback)) {
            append_log_line(p, hotkey_default_taken_line(where, d.combo, d.what));
            continue;
        }
        // The bindings come out in kHotkeyDefaults order, whatever order the settings file uses.
        out.push_back({d.action, combo.value_or(fallback)});
    }
    return out;
}

std::vector<HotkeyBinding> register_hotkeys(Platform& p, const std::vector<HotkeyBinding>& bindings,
                                            const HotkeyGrab& grab, HostMessages& messages) {
    std::vector<HotkeyBinding> registered;
    std::string failed;
    std::vector<std::string> registered_texts, failed_texts;  // for the self-check
    for (const HotkeyBinding& b : bindings) {
        // The combination text plus the action's description; the same text is used in the log
        // lines, the self-check and the notice.
        const std::string named = hotkey_named(key_combo_text(b.combo), hotkey_default(b.action).what);
        // Each binding is grabbed on its own, so one failure does not stop the bindings after it.
        const auto grabbed = grab(b);
        if (grabbed) {
            registered.push_back(b);
            registered_texts.push_back(named);
            continue;
        }
        const std::string why = hotkey_grab_error_text(grabbed.error());
        failed_texts.push_back(hotkey_failure_named(named, why));
        append_log_line(p, hotkey_grab_failed_line(named, why));
        // Failed names are joined with kNameSeparator into one string, so the page gets a single
        // notice that covers all of them.
        if (!failed.empty()) failed += kNameSeparator;
        failed += named;
    }
    // The success line is written only when at least one hotkey was taken; each failure already
    // has its own line.
    if (!registered.empty()) {
        std::vector<std::pair<std::string, std::string_view>> named;
        named.reserve(registered.size());
        for (const HotkeyBinding& b : registered)
            named.emplace_back(key_combo_text(b.combo), hotkey_default(b.action).what);
        append_log_line(p, hotkeys_registered_line(named));
    }
    // The self-check is given the outcome even when nothing was registered or the input list was
    // empty.
    note_hotkeys_registered(std::move(registered_texts), std::move(failed_texts));
    // Sent through HostMessages, so a page that is not listening yet receives the notice on its
    // next listen call.
    if (!failed.empty()) messages.post(kHostNotice, hotkeys_failed_notice(failed, kHotkeysSection));
    return registered;
}

std::vector<HotkeyBinding> without_click_through(Platform& p, std::vector<HotkeyBinding> bindings,
                                                 std::string_view why) {
    // erase_if returns how many bindings it removed. Zero means the settings had no click-through
    // binding (turned off, or its default was taken), and nothing is logged.
    const auto dropped = std::erase_if(
        bindings, [](const HotkeyBinding& b) { return b.action == HotkeyAction::toggle_click_through; });
    if (dropped)
        append_log_line(
            p, hotkey_action_unavailable_line(hotkey_default(HotkeyAction::toggle_click_through).what, why));
    return bindings;
}

void log_hotkeys_unavailable(Platform& p, std::string_view why) {
    // The reason goes both into the log and into the self-check report.
    append_log_line(p, hotkeys_unavailable_line(why));
    note_hotkeys_unavailable(std::string(why));
}

void HotkeyActions::run(HotkeyAction action, OverlayWindow& window, HostMessages& messages) {
    switch (action) {
        // Visibility is handled by the window alone and is not reported to the page.
        case HotkeyAction::toggle_visible: window.toggle_visible(); return;
        case HotkeyAction::toggle_click_through:
            // The flag flips before the window and the page are told, so both get the new value.
            // It starts false in each new HotkeyActions.
            click_through_ = !click_through_;
            window.set_click_through(click_through_);
            // set_state rather than post: the new value replaces a queued older one and is sent
            // again to any page that loads later.
            messages.set_state(kHostClickThrough, click_through_);
            return;
    }
}

}  // namespace tarrowin
