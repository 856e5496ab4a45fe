#include "linux/gtk_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <utility>

#include "core/hotkeys.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/self_check.h"

namespace tarrowin {
namespace {

KeySym keysym_of(const KeyCombo& c) {
    switch (c.kind) {
        case KeyKind::letter: return XK_a + static_cast<KeySym>(c.number);
        case KeyKind::digit: return XK_0 + static_cast<KeySym>(c.number);
        case KeyKind::function: return XK_F1 + static_cast<KeySym>(c.number - 1);
    }
    return NoSymbol;
}

// The real modifier a modifier key is mapped to in the server's keymap, or the usual one.
unsigned modifier_of(Display* dpy, KeySym key, unsigned usual) {
    const unsigned mask = XkbKeysymToModifiers(dpy, key);
    return mask ? mask : usual;
}

HotkeyGrabError x_grab_error(Display* dpy, int code) {
    char text[256] = {};
    XGetErrorText(dpy, code, text, sizeof text);
    return {code == BadAccess ? HotkeyGrabError::Kind::taken : HotkeyGrabError::Kind::x_error, text};
}

}  // namespace

std::unique_ptr<X11Hotkeys> X11Hotkeys::create(GdkDisplay* display, Pressed pressed) {
    if (!GDK_IS_X11_DISPLAY(display)) return nullptr;
    return std::unique_ptr<X11Hotkeys>(new X11Hotkeys(display, std::move(pressed)));
}

X11Hotkeys::X11Hotkeys(GdkDisplay* display, Pressed pressed)
    : display_(display),
      root_(gdk_screen_get_root_window(gdk_display_get_default_screen(display))),
      pressed_(std::move(pressed)) {
    read_modifiers();
    gdk_window_add_filter(root_, filter, this);
    keys_changed_ =
        g_signal_connect_swapped(gdk_keymap_get_for_display(display), "keys-changed",
                                 G_CALLBACK(+[](X11Hotkeys* self) { self->follow_layout(); }), this);
}

X11Hotkeys::~X11Hotkeys() {
    g_signal_handler_disconnect(gdk_keymap_get_for_display(display_), keys_changed_);
    gdk_window_remove_filter(root_, filter, this);
    for (const Grab& g : grabs_) ungrab(g);
}

void X11Hotkeys::read_modifiers() {
    Display* dpy = GDK_DISPLAY_XDISPLAY(display_);
    alt_ = modifier_of(dpy, XK_Alt_L, Mod1Mask);
    super_ = modifier_of(dpy, XK_Super_L, Mod4Mask);
    // Every locking key the keymap puts on a modifier: the server compares a grab's modifiers
    // with all of the state, so each lock left on needs a grab of its own.
    locks_ = LockMask;
    for (const KeySym lock : {XK_Num_Lock, XK_Scroll_Lock, XK_ISO_Level3_Lock, XK_ISO_Level5_Lock})
        locks_ |= XkbKeysymToModifiers(dpy, lock);
    locks_ &= ~(ControlMask | ShiftMask | alt_ | super_);
}

void X11Hotkeys::follow_layout() {
    for (const Grab& g : grabs_) ungrab(g);
    const std::vector<Grab> held = std::exchange(grabs_, {});
    read_modifiers();
    // Every combination asked for is tried again (one the old layout lacked may be there now);
    // the log tells of those that were held and are lost, and the self-check reads the new state.
    std::vector<std::string> registered, failed;
    for (const HotkeyBinding& b : wanted_) {
        const std::string named = hotkey_named(key_combo_text(b.combo), hotkey_default(b.action).what);
        const auto grabbed = take(b);
        if (grabbed) {
            registered.push_back(named);
            continue;
        }
        const std::string why = hotkey_grab_error_text(grabbed.error());
        failed.push_back(hotkey_failure_named(named, why));
        if (std::ranges::any_of(held, [&](const Grab& g) { return g.binding.action == b.action; }))
            append_log_line(hotkey_regrab_failed_line(key_combo_text(b.combo), why));
    }
    note_hotkeys_registered(std::move(registered), std::move(failed));
}

std::vector<unsigned> X11Hotkeys::lock_variants() const {
    std::vector<unsigned> v{0};
    for (unsigned bit = 1; bit <= Mod5Mask; bit <<= 1) {
        if (!(locks_ & bit)) continue;
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i) v.push_back(v[i] | bit);
    }
    return v;
}

void X11Hotkeys::ungrab(const Grab& g) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(display_);
    gdk_x11_display_error_trap_push(display_);
    for (const unsigned lock : lock_variants())
        XUngrabKey(dpy, g.keycode, g.modifiers | lock, GDK_WINDOW_XID(root_));
    gdk_x11_display_error_trap_pop_ignored(display_);
}

std::expected<void, HotkeyGrabError> X11Hotkeys::grab(const HotkeyBinding& binding) {
    wanted_.push_back(binding);
    return take(binding);
}

std::expected<void, HotkeyGrabError> X11Hotkeys::take(const HotkeyBinding& binding) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(display_);
    const KeyCode keycode = XKeysymToKeycode(dpy, keysym_of(binding.combo));
    if (keycode == 0) return std::unexpected(HotkeyGrabError{.kind = HotkeyGrabError::Kind::not_on_layout});
    const unsigned m = binding.combo.modifiers;
    unsigned modifiers = 0;
    if (m & kModCtrl) modifiers |= ControlMask;
    if (m & kModShift) modifiers |= ShiftMask;
    if (m & kModAlt) modifiers |= alt_;
    if (m & kModSuper) modifiers |= super_;
    const Grab g{keycode, modifiers, binding};
    // A grab another client holds fails with BadAccess, which the server sends later: the trap
    // waits for the server's answer (XSync) and catches it instead of GDK's fatal error handler.
    gdk_x11_display_error_trap_push(display_);
    for (const unsigned lock : lock_variants())
        XGrabKey(dpy, keycode, modifiers | lock, GDK_WINDOW_XID(root_), False, GrabModeAsync, GrabModeAsync);
    if (const int error = gdk_x11_display_error_trap_pop(display_)) {
        ungrab(g);  // releases only the variants this client got
        return std::unexpected(x_grab_error(dpy, error));
    }
    grabs_.push_back(g);
    return {};
}

GdkFilterReturn X11Hotkeys::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11Hotkeys*>(data);
    const auto* e = static_cast<XEvent*>(xevent);
    if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const unsigned relevant = ControlMask | ShiftMask | self->alt_ | self->super_;
    bool ours = false;
    for (Grab& g : self->grabs_) {
        if (static_cast<int>(e->xkey.keycode) != g.keycode) continue;
        if (e->type == KeyRelease) {
            g.down = false;
            ours = true;
        } else if ((e->xkey.state & relevant) == g.modifiers) {
            if (!std::exchange(g.down, true)) self->pressed_(g.binding.action);
            return GDK_FILTER_REMOVE;
        }
    }
    return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace tarrowin
