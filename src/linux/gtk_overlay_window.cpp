#include "linux/gtk_overlay_window.h"

namespace tarrowin {

void GtkOverlayWindow::toggle_visible() {
    GtkWidget* win = GTK_WIDGET(w_.window);
    if (gtk_widget_get_visible(win)) {
        gtk_window_get_position(w_.window, &x_, &y_);
        gtk_widget_hide(win);
        return;
    }
    // Unmapped, the window has no place of its own: the window manager would place it anew.
    // Keep-above and the taskbar hints are sent again with the map by GTK itself.
    gtk_window_move(w_.window, x_, y_);
    gtk_window_set_focus_on_map(w_.window, FALSE);  // the game keeps the keyboard
    gtk_widget_show(win);
}

void GtkOverlayWindow::set_click_through(bool on) {
    // An empty input region of the toplevel X window (the X Shape extension's input shape): the
    // server then gives every pointer event to the windows below it, the game's included.
    GtkWidget* win = GTK_WIDGET(w_.window);
    if (!on) {
        gtk_widget_input_shape_combine_region(win, nullptr);
        return;
    }
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(win, none);
    cairo_region_destroy(none);
}

}  // namespace tarrowin
