#include "core/hotkeys.h"

#include <algorithm>

#include "core/host_messages.h"
#include "core/log.h"
#include "core/self_check.h"

namespace tarrowin {
namespace {

// "none" in any case, blanks around it ignored.
bool is_off(std::string_view value) {
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    return std::equal(value.begin(), value.end(), kHotkeyOff.begin(), kHotkeyOff.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

std::vector<HotkeyBinding> hotkeys_from_settings(Platform& p, const SettingsFile& settings) {
    std::vector<HotkeyBinding> out;
    const auto taken = [&](const KeyCombo& c) {
        return std::any_of(out.begin(), out.end(), [&](const HotkeyBinding& b) { return b.combo == c; });
    };
    for (const HotkeyDefault& d : kHotkeyDefaults) {
        const std::string where = "设置文件 [" + std::string(kHotkeysSection) + "] " + std::string(d.key);
        const KeyCombo fallback = parse_key_combo(d.combo).value();
        const auto given = settings.get(kHotkeysSection, d.key);
        if (given && is_off(*given)) continue;
        std::optional<KeyCombo> combo;
        if (given) {
            auto parsed = parse_key_combo(*given);
            if (!parsed)
                append_log_line(p, where + " = " + *given + " 无效：" + parsed.error() + "；改用默认的 " +
                                       std::string(d.combo));
            else if (taken(*parsed))
                append_log_line(
                    p, where + " = " + *given + " 与前面的热键重复；改用默认的 " + std::string(d.combo));
            else combo = *parsed;
        }
        if (!combo && taken(fallback)) {
            append_log_line(p, where + "：默认的 " + std::string(d.combo) + " 已被前面的热键占用，" +
                                   std::string(d.what) + "没有热键");
            continue;
        }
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
        const std::string named =
            key_combo_text(b.combo) + "（" + std::string(hotkey_default(b.action).what) + "）";
        const auto grabbed = grab(b);
        if (grabbed) {
            registered.push_back(b);
            registered_texts.push_back(named);
            continue;
        }
        failed_texts.push_back(named + "：" + grabbed.error());
        append_log_line(p, "全局热键 " + named + " 无法注册：" + grabbed.error() + "；窗口照常可用");
        failed += (failed.empty() ? "" : "、") + named;
    }
    if (!registered.empty()) {
        std::string line = "全局热键已注册：";
        for (std::size_t i = 0; i < registered.size(); ++i)
            line += (i ? "，" : "") + key_combo_text(registered[i].combo) + " " +
                    std::string(hotkey_default(registered[i].action).what);
        append_log_line(p, line);
    }
    note_hotkeys_registered(std::move(registered_texts), std::move(failed_texts));
    if (!failed.empty())
        messages.post(kHostNotice, "热键 " + failed + " 已被其他程序占用或无法注册，可在 settings.ini 的 [" +
                                       std::string(kHotkeysSection) + "] 里换一个组合");
    return registered;
}

void log_hotkeys_unavailable(Platform& p, std::string_view why) {
    append_log_line(p, "全局热键不可用：" + std::string(why));
    note_hotkeys_unavailable(std::string(why));
}

void HotkeyActions::run(HotkeyAction action, OverlayWindow& window, HostMessages& messages) {
    switch (action) {
        case HotkeyAction::toggle_visible: window.toggle_visible(); return;
        case HotkeyAction::toggle_click_through:
            click_through_ = !click_through_;
            window.set_click_through(click_through_);
            messages.set_state(kHostClickThrough, click_through_);
            return;
    }
}

}  // namespace tarrowin
