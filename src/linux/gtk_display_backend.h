// Which of GDK's display backends the overlay starts on.
#pragma once

namespace tarrowin {

// Call before GTK is initialised. Writes one startup-log line when a Wayland session decides it.
void choose_display_backend();

}  // namespace tarrowin
