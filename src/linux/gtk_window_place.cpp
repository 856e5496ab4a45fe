#include "linux/gtk_window_place.h"

#include <gdk/gdkx.h>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "core/window_place.h"
#include "linux/glib_ptr.h"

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
    explicit Watch(GtkWindow* w) : window(w) {}
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    GtkWindow* window;
    ScreenPoint last{};
    guint timer = 0;
    // Saves after a move run here, one at a time, off the GTK thread: a save syncs the settings
    // file to disk, which can take a noticeable moment, and would stall the window at every
    // drag's end. The last place taken is the one a save writes.
    GThreadPool* saver = nullptr;
    std::mutex mutex;
    std::optional<ScreenPoint> to_save;

    ~Watch() {
        if (timer) g_source_remove(timer);
        finish_saves();
    }
    void finish_saves() {
        if (saver) g_thread_pool_free(std::exchange(saver, nullptr), FALSE, TRUE);
    }
    void save_in_background(ScreenPoint at) {
        {
            const std::lock_guard lock(mutex);
            to_save = at;
        }
        if (!saver)
            saver = g_thread_pool_new(
                +[](gpointer, gpointer self) {
                    auto* w = static_cast<Watch*>(self);
                    std::optional<ScreenPoint> next;
                    {
                        const std::lock_guard lock(w->mutex);
                        next = std::exchange(w->to_save, std::nullopt);
                    }
                    if (next) remember_window_place(platform(), *next);
                },
                this, 1, FALSE, nullptr);
        if (saver) g_thread_pool_push(saver, GINT_TO_POINTER(1), nullptr);
    }
};

// At the close: any save under way ends first, then the last place is stored here and now.
void store_now(Watch* w) {
    if (w->timer) g_source_remove(w->timer);
    w->timer = 0;
    w->finish_saves();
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
            if (gtk_widget_get_mapped(GTK_WIDGET(watch->window)))
                watch->save_in_background(position(watch->window));
            return G_SOURCE_REMOVE;
        },
        w);
    return FALSE;
}

}  // namespace

void restore_window_place(GtkWindow* window, const SettingsFile& settings) {
    if (!places_known(window)) return;
    int width = 0, height = 0;
    gtk_window_get_default_size(window, &width, &height);
    const auto screens = monitors(window);
    if (auto at = remembered_window_place(platform(), settings, width, 1.0, screens))
        gtk_window_move(window, at->x, at->y);
}

void keep_window_place(GtkWindow* window) {
    if (!places_known(window)) return;
    auto* watch = set_owned_data(G_OBJECT(window), "tarrowin-window-place", std::make_unique<Watch>(window));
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
