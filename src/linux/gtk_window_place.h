// The main window's place across runs, on GTK: the rules are core/window_place's; this side
// reports the monitors and the window's position and moves the window.
#pragma once
#include <gtk/gtk.h>

#include "core/settings.h"

namespace tarrowin {

// Before the window is first shown: moves it where the player left it, when that place is on a
// connected monitor (`settings`: the settings file as read at start). A Wayland session lets no
// window choose or learn its place: nothing is done.
void restore_window_place(GtkWindow* window, const SettingsFile& settings);

// Remembers the window's place once the player has stopped moving it, and when it is closed.
void keep_window_place(GtkWindow* window);

}  // namespace tarrowin
