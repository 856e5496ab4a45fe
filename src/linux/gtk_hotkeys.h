// Global hotkeys on X11: passive key grabs on the root window, taken through GDK's own
// connection, with every variant of the locking keys (Caps, Num, Scroll Lock and any other the
// keymap has on a modifier), so that a lock key left on does not turn a hotkey off.
#pragma once
#include <gdk/gdk.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/key_combo.h"
#include "core/platform_errors.h"

namespace tarrowin {

class X11Hotkeys {
public:
    using Pressed = std::function<void(HotkeyAction)>;

    // Nothing when `display` is not an X11 display (Wayland without X11).
    [[nodiscard]] static std::unique_ptr<X11Hotkeys> create(GdkDisplay* display, Pressed pressed);
    ~X11Hotkeys();  // releases every grab
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    // Grabs the combination; the error is the reason, for the log ("BadAccess" when another
    // client holds it). A combination is held in all its lock variants or not at all.
    [[nodiscard]] std::expected<void, HotkeyGrabError> grab(const HotkeyBinding& binding);

private:
    struct Grab {
        int keycode;
        unsigned modifiers;  // X modifier mask, lock keys not included
        HotkeyBinding binding;
        bool down = false;  // pressed and not yet released: the key's auto-repeat is ignored
    };
    X11Hotkeys(GdkDisplay* display, Pressed pressed);
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer data);
    std::vector<unsigned> lock_variants() const;
    void read_modifiers();
    void ungrab(const Grab& g);
    std::expected<void, HotkeyGrabError> take(const HotkeyBinding& binding);
    // A new keyboard layout puts the keys' symbols on other key codes (and the modifiers on
    // other bits): every combination is grabbed again where the layout now has it.
    void follow_layout();

    GdkDisplay* display_;
    GdkWindow* root_;
    gulong keys_changed_ = 0;
    Pressed pressed_;
    unsigned alt_, super_;
    unsigned locks_;  // the modifier bits of the locking keys (Caps, Num, Scroll Lock…)
    std::vector<Grab> grabs_;
    std::vector<HotkeyBinding> wanted_;  // every combination grab() was asked for, in order
};

}  // namespace tarrowin
