#include <cmath>
#include <filesystem>

#include "core/assets.h"
#include "core/platform.h"
#include "linux/glib_ptr.h"
#include "linux/gtk_file_dialogs.h"
#include "linux/gtk_window.h"
#include "linux/wkg_engine.h"

namespace tarrowin {

ClipboardResult GtkCommandHost::copy_to_clipboard(const std::string& value) {
    // The X11 CLIPBOARD selection cannot be "held open" by another program, so the busy and
    // memory failures of other platforms have no counterpart here.
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(cb, value.data(), static_cast<gint>(value.size()));
    // The self-check putting back the text another program had: that program no longer holds
    // it, and this one would hold it only while it runs (GTK hands it to the clipboard manager
    // at a normal exit, not at a crash). Stored with the desktop's clipboard manager at once,
    // where there is one, it stays however this program ends.
    if (clipboard_read_ && clipboard_before_ == value) gtk_clipboard_store(cb);
    return {};
}

void GtkCommandHost::close_window() {
    // Posted, so the close takes effect after the reply has gone back. The queued close holds
    // its own reference: the window may be destroyed before it runs.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer w) -> gboolean {
            // GTK 3 sends the delete event (which stores the window's place) from an idle
            // source of its own, queued here (GTK 3.24: at the default idle priority). The quit is
            // queued only now, behind it at that priority, so it runs after that event (GLib
            // runs such sources in the order they were added); queued beside the close, it ended
            // the loop first. The window's destroy handler normally quits already; this one is
            // for a window GTK will not close.
            gtk_window_close(GTK_WINDOW(w));
            g_idle_add(
                +[](gpointer) -> gboolean {
                    if (gtk_main_level() > 0) gtk_main_quit();
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(w_.window), g_object_unref);
}

WindowResult GtkCommandHost::resize_window(double width, double height) {
    // GTK sizes are whole logical pixels below 2^15; refuse what it would clamp or wrap.
    constexpr double kMax = 32767;
    if (width > kMax || height > kMax)
        return std::unexpected(
            WindowError{.kind = WindowError::Kind::size_out_of_range, .width = width, .height = height});
    gtk_window_resize(w_.window, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    return {};
}

std::expected<void, LinkError> GtkCommandHost::open_url(const std::string& url) {
    if (!url_scheme_allowed(url)) return std::unexpected(LinkError{.kind = LinkError::Kind::scheme_refused});
    const auto context = adopt_object(g_app_launch_context_new());
    give_back_engine_environment(context.get());
    GErrorOut error;
    if (g_app_info_launch_default_for_uri(url.c_str(), context.get(), error.out())) return {};
    const int code = error ? error.get()->code : -1;
    return std::unexpected(LinkError{LinkError::Kind::launch_failed, code});
}

WindowResult GtkCommandHost::set_always_on_top(bool flag) {
    gtk_window_set_keep_above(w_.window, flag);
    return {};
}

std::optional<MonitorFacts> GtkCommandHost::monitor() {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w_.window));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w_.window));
    GdkMonitor* m =
        gw ? gdk_display_get_monitor_at_window(display, gw) : gdk_display_get_primary_monitor(display);
    if (!m) return std::nullopt;
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);  // in logical pixels
    const int scale = gdk_monitor_get_scale_factor(m);
    return MonitorFacts{g.width * scale, g.height * scale, static_cast<double>(scale)};
}

void GtkCommandHost::begin_drag() {
    // GTK starts a move only from a button press; the page's drag message comes just after one.
    if (!w_.last_press) return;
    const GdkEventButton& b = w_.last_press->button;
    gtk_window_begin_move_drag(w_.window, static_cast<gint>(b.button), static_cast<gint>(b.x_root),
                               static_cast<gint>(b.y_root), b.time);
}

void begin_resize_drag(MainWindow& w, WindowEdge edge) {
    if (!w.last_press) return;
    static constexpr GdkWindowEdge kGdkEdges[] = {GDK_WINDOW_EDGE_NORTH,      GDK_WINDOW_EDGE_SOUTH,
                                                  GDK_WINDOW_EDGE_EAST,       GDK_WINDOW_EDGE_WEST,
                                                  GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_NORTH_WEST,
                                                  GDK_WINDOW_EDGE_SOUTH_EAST, GDK_WINDOW_EDGE_SOUTH_WEST};
    const GdkEventButton& b = w.last_press->button;
    gtk_window_begin_resize_drag(w.window, kGdkEdges[static_cast<int>(edge)], static_cast<gint>(b.button),
                                 static_cast<gint>(b.x_root), static_cast<gint>(b.y_root), b.time);
}

// The window's border takes its presses before the page here (wkg_shell.cpp), so the page's
// edge-resize script is not installed; a message of it would still be carried out.
void GtkCommandHost::begin_resize(WindowEdge edge) { begin_resize_drag(w_, edge); }

bool GtkCommandHost::is_portable() { return running_copy_is_portable(platform()); }

SaveChoice GtkCommandHost::choose_save_path(const SaveDialogRequest& request) {
    return run_save_dialog(w_.window, request);
}

std::expected<void, FileWriteError> GtkCommandHost::replace_file(const std::string& path,
                                                                 std::string_view bytes) {
    return platform().replace_file(path, bytes);
}

}  // namespace tarrowin
