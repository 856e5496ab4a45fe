// The main window's place across runs, on GTK: the rules are core/window_place's; this side
// reports the monitors and the window's position and moves the window.
#pragma once
#include <gtk/gtk.h>

namespace tarrowin {

// Before the window is first shown: moves it where the player left it, when that place is on a
// connected monitor. A Wayland session lets no window choose or learn its place: nothing is done.
void restore_window_place(GtkWindow* window);

// Remembers the window's place once the player has stopped moving it, and when it is closed.
void keep_window_place(GtkWindow* window);

}  // namespace tarrowin
