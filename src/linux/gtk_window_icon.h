// The built-in 16 × 16 RGBA window icon, made at build time from icons/tarrowin.svg.
#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tarrowin {
extern const unsigned char kWindowIconRgba[16 * 16 * 4];
inline GdkPixbuf* window_icon_pixbuf() {
    return gdk_pixbuf_new_from_data(kWindowIconRgba, GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 64, nullptr,
                                    nullptr);
}
}  // namespace tarrowin
