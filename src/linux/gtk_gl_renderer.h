// The OpenGL renderer a screen gives its windows, as GL_RENDERER names it.
#pragma once
#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace tarrowin {

// None when the display offers no OpenGL at all. Makes a GL context, which loads the OpenGL
// driver: on a software rasteriser a good part of the start-up's time.
std::optional<std::string> gl_renderer_of_screen(GdkScreen* screen);

// Whether this user can open a GPU device (a DRM node under /dev/dri). Without one, Mesa (and
// so GTK and WebKitGTK) can only rasterise in software.
bool gpu_device_available();

}  // namespace tarrowin
