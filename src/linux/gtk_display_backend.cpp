// GTK 3 on Wayland has no way to keep a window above others or off the taskbar (keep-above and
// the skip hints are X11 window-manager requests; xdg-shell offers neither), so the overlay
// would sink behind the game. Where the session also offers X11 (XWayland), it starts there.
#include "linux/gtk_display_backend.h"

#include <gdk/gdk.h>

#include <cstdlib>

#include "core/log.h"

namespace tarrowin {
namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

void choose_display_backend() {
    if (!set("WAYLAND_DISPLAY")) return;
    if (set("GDK_BACKEND")) return;  // the user's own choice, which GDK honours over ours
    if (set("DISPLAY")) {
        gdk_set_allowed_backends("x11");
        append_log_line("Wayland 会话：经 X11（XWayland）显示，窗口才能置顶、不占任务栏");
    } else {
        append_log_line("Wayland 会话且没有 X11：窗口无法保持置顶，也会出现在任务栏");
    }
}

}  // namespace tarrowin
