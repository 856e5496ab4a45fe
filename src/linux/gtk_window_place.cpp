#include "linux/gtk_window_place.h"

#include <gdk/gdkx.h>

#include <vector>

#include "core/platform.h"
#include "core/window_place.h"

namespace tarrowin {
namespace {

// A move by the window manager arrives as a stream of configure events with no event for its
// end (the manager holds the pointer): the place is stored once they have paused this long.
constexpr guint kSettleMs = 400;

bool places_known(GtkWindow* window) {
    return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
}

// GTK reports and takes places in logical pixels, the monitors' geometry too.
std::vector<ScreenRect> monitors(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    std::vector<ScreenRect> out;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkRectangle g;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
        out.push_back({g.x, g.y, g.width, g.height});
    }
    return out;
}

ScreenPoint position(GtkWindow* window) {
    ScreenPoint at;
    gtk_window_get_position(window, &at.x, &at.y);
    return at;
}

struct Watch {
    GtkWindow* window;
    ScreenPoint last{};
    guint timer = 0;
};

void store_now(Watch* w) {
    if (w->timer) g_source_remove(w->timer);
    w->timer = 0;
    if (gtk_widget_get_mapped(GTK_WIDGET(w->window))) remember_window_place(platform(), position(w->window));
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    const ScreenPoint now = position(w->window);
    if (now == w->last) return FALSE;  // a resize, not a move
    w->last = now;
    if (w->timer) g_source_remove(w->timer);
    w->timer = g_timeout_add(
        kSettleMs,
        +[](gpointer d) -> gboolean {
            auto* watch = static_cast<Watch*>(d);
            watch->timer = 0;
            store_now(watch);
            return G_SOURCE_REMOVE;
        },
        w);
    return FALSE;
}

}  // namespace

void restore_window_place(GtkWindow* window) {
    if (!places_known(window)) return;
    int width = 0, height = 0;
    gtk_window_get_default_size(window, &width, &height);
    const auto screens = monitors(window);
    if (auto at = remembered_window_place(platform(), width, 1.0, screens))
        gtk_window_move(window, at->x, at->y);
}

void keep_window_place(GtkWindow* window) {
    if (!places_known(window)) return;
    auto* watch = new Watch{window};
    g_object_set_data_full(
        G_OBJECT(window), "tarrowin-window-place", watch, +[](gpointer d) {
            auto* w = static_cast<Watch*>(d);
            if (w->timer) g_source_remove(w->timer);
            delete w;
        });
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), watch);
    // Every close passes here: the page's close button (close_window), the window manager's.
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         store_now(static_cast<Watch*>(data));
                         return FALSE;
                     }),
                     watch);
}

}  // namespace tarrowin
