// The hotkeys on Win32 with real calls under wine: RegisterHotKey for the main window, a real
// key press arriving as WM_HOTKEY, and what the hotkeys do to the window (hiding and showing;
// click-through, which Windows does not get, never touching its styles).
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/key_combo.h"
#include "core/messages.h"
#include "test_support.h"
#include "windows/win32_hotkeys.h"
#include "windows/win32_main_window.h"

using namespace tarrowin;
using tarrowin::test::pump_for;
using tarrowin::test::wait_until;

namespace {

HotkeyBinding binding(HotkeyAction action, const char* text) {
    return {action, parse_key_combo(text).value()};
}

void press(std::initializer_list<WORD> keys) {
    std::vector<INPUT> in;
    for (WORD k : keys) in.push_back(INPUT{INPUT_KEYBOARD, {.ki = {k, 0, 0, 0, 0}}});
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
        in.push_back(INPUT{INPUT_KEYBOARD, {.ki = {*k, 0, KEYEVENTF_KEYUP, 0, 0}}});
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

std::vector<std::pair<HWND, WPARAM>> g_hotkeys;  // WM_HOTKEY as the main window received it

HWND hidden_window() {
    WindowConfig wc;
    wc.visible = false;
    wc.focus = false;
    return create_main_window(wc);
}

// The top-level window that hit-testing finds at the centre of `w`.
HWND found_at_centre(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return GetAncestor(WindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), GA_ROOT);
}

}  // namespace

TEST(Win32Hotkeys, CombinationsAsModifierFlagsAndVirtualKeys) {
    const struct {
        const char* text;
        UINT modifiers, key;
    } cases[] = {
        {"Ctrl+Alt+H", MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'H'},
        {"Ctrl+Alt+T", MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'T'},
        {"Shift+Super+0", MOD_SHIFT | MOD_WIN | MOD_NOREPEAT, '0'},
        {"Alt+9", MOD_ALT | MOD_NOREPEAT, '9'},
        {"Ctrl+F1", MOD_CONTROL | MOD_NOREPEAT, VK_F1},
        {"Win+F24", MOD_WIN | MOD_NOREPEAT, VK_F24},
        {"Ctrl+A", MOD_CONTROL | MOD_NOREPEAT, 'A'},
        {"Ctrl+Z", MOD_CONTROL | MOD_NOREPEAT, 'Z'},
    };
    for (const auto& c : cases) {
        const KeyCombo combo = parse_key_combo(c.text).value();
        EXPECT_EQ(hotkey_modifiers(combo), c.modifiers) << c.text;
        EXPECT_EQ(hotkey_virtual_key(combo), c.key) << c.text;
    }
}

TEST(Win32Hotkeys, HeldByTheMainWindowRefusedToAnyOtherPressedAsWmHotkeyAndFreedAtTheEnd) {
    HWND main = hidden_window(), other = hidden_window();
    ASSERT_TRUE(main && other);
    const HotkeyBinding hide = binding(HotkeyAction::toggle_visible, "Ctrl+Alt+H");
    const HotkeyBinding through = binding(HotkeyAction::toggle_click_through, "Ctrl+Alt+T");
    {
        Win32Hotkeys keys(main);
        ASSERT_TRUE(keys.grab(hide).has_value());
        ASSERT_TRUE(keys.grab(through).has_value());
        EXPECT_EQ(keys.action_of(1), HotkeyAction::toggle_visible);
        EXPECT_EQ(keys.action_of(2), HotkeyAction::toggle_click_through);
        EXPECT_EQ(keys.action_of(3), std::nullopt);

        Win32Hotkeys theirs(other);
        const auto refused = theirs.grab(hide);
        ASSERT_FALSE(refused.has_value());
        const std::string why = hotkey_grab_error_text(refused.error());
        EXPECT_NE(why.find("(0x00000581)"), std::string::npos) << why;  // ERROR_HOTKEY_ALREADY_REGISTERED

        // Real key presses through the input queue, while another window has the keyboard.
        struct Listening : MainWindowState {
            void hotkey(HWND w, WPARAM id) override { g_hotkeys.emplace_back(w, id); }
        };
        give_window_state(main, std::make_unique<Listening>());
        g_hotkeys.clear();
        press({VK_CONTROL, VK_MENU, 'T'});
        press({VK_CONTROL, 'H'});  // not a registered combination
        press({VK_CONTROL, VK_MENU, 'H'});
        EXPECT_TRUE(wait_until("two hotkey presses heard", [] { return g_hotkeys.size() >= 2; }));
        pump_for(std::chrono::milliseconds(200));  // and no more
        EXPECT_EQ(g_hotkeys, (std::vector<std::pair<HWND, WPARAM>>{{main, 2}, {main, 1}}));
        give_window_state(main, nullptr);
    }
    Win32Hotkeys again(other);
    EXPECT_TRUE(again.grab(hide).has_value()) << "released with the first owner";
    DestroyWindow(main);
    DestroyWindow(other);
}

// A layered window would show the page's transparent pixels white: the window never becomes
// one, and keeps taking the clicks.
TEST(Win32OverlayWindow, ClickThroughNeverMakesTheWindowLayered) {
    HWND w = create_main_window(WindowConfig{});
    ASSERT_TRUE(w);
    SetWindowPos(w, nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump_for(std::chrono::milliseconds(200));
    Win32OverlayWindow overlay(w);
    for (bool on : {true, false}) {
        overlay.set_click_through(on);
        EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT), 0) << on;
        EXPECT_EQ(found_at_centre(w), w) << on;
    }
    DestroyWindow(w);
}

TEST(Win32OverlayWindow, HiddenAndShownAgainInPlaceOnTopWithoutTakingTheForeground) {
    HWND w = create_main_window(WindowConfig{});
    HWND game = CreateWindowExW(0, L"STATIC", L"game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(w && game);
    SetWindowPos(w, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetForegroundWindow(game);
    ASSERT_TRUE(wait_until(
        "the game in the foreground", [&] { return GetForegroundWindow() == game; },
        std::chrono::seconds(3)));
    RECT before;
    GetWindowRect(w, &before);
    Win32OverlayWindow overlay(w);

    overlay.toggle_visible();
    EXPECT_FALSE(IsWindowVisible(w));
    overlay.toggle_visible();
    EXPECT_TRUE(IsWindowVisible(w));
    RECT after;
    GetWindowRect(w, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(GetForegroundWindow(), w) << "the game keeps the keyboard";

    // Minimised from its system menu, it has no taskbar button to come back by: the hotkey
    // brings it back, where it was.
    ShowWindow(w, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(w));
    overlay.toggle_visible();
    EXPECT_FALSE(IsIconic(w));
    EXPECT_TRUE(IsWindowVisible(w));
    GetWindowRect(w, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    // Whether the game keeps the keyboard here only Windows can tell: SW_SHOWNOACTIVATE restores
    // without activating there, as documented, while wine activates a window it restores
    // (docs/windows-checklist.md, step 9).
    DestroyWindow(game);
    DestroyWindow(w);
}
