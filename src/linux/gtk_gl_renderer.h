// The OpenGL renderer a screen gives its windows, as GL_RENDERER names it.
#pragma once
#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace tarrowin {

// None when the display offers no OpenGL at all.
std::optional<std::string> gl_renderer_of_screen(GdkScreen* screen);

}  // namespace tarrowin
