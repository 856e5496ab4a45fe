// Which of GDK's display backends the overlay and its boxes start on.
#pragma once

namespace tarrowin {

// Call before GTK is initialised. Writes one startup-log line when a Wayland session decides it.
void choose_display_backend();

// The same choice without the log line, for a helper process's box: a box on another backend
// than the overlay's could open under the always-on-top overlay, out of the player's reach.
void use_hosts_display_backend();

}  // namespace tarrowin
