// GTK 3 on Wayland has no way to keep a window above others or off the taskbar (keep-above and
// the skip hints are X11 window-manager requests; xdg-shell offers neither), so the overlay
// would sink behind the game. Where the session also offers X11 (XWayland), it starts there.
#include "linux/gtk_display_backend.h"

#include <gdk/gdk.h>

#include <cstdlib>

#include "core/log.h"
#include "core/messages.h"

namespace tarrowin {
namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

enum class Backend { as_gdk_chooses, x11, wayland_alone };

Backend backend_choice() {
    if (!set("WAYLAND_DISPLAY")) return Backend::as_gdk_chooses;
    if (set("GDK_BACKEND")) return Backend::as_gdk_chooses;  // the user's own choice, which GDK honours
    return set("DISPLAY") ? Backend::x11 : Backend::wayland_alone;
}

Backend apply_backend_choice() {
    const Backend b = backend_choice();
    if (b == Backend::x11) gdk_set_allowed_backends("x11");
    return b;
}

}  // namespace

void choose_display_backend() {
    switch (apply_backend_choice()) {
        case Backend::x11: append_log_line(kWaylandViaX11Line); break;
        case Backend::wayland_alone: append_log_line(kWaylandAloneLine); break;
        case Backend::as_gdk_chooses: break;
    }
}

void use_hosts_display_backend() { (void)apply_backend_choice(); }

}  // namespace tarrowin
