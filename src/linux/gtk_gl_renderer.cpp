#include "linux/gtk_gl_renderer.h"

#include <dirent.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "linux/glib_ptr.h"

namespace tarrowin {

bool gpu_device_available() {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/dev/dri"), closedir);
    if (!dir) return false;
    while (const dirent* e = readdir(dir.get())) {
        const std::string name = e->d_name;
        if (!name.starts_with("renderD") && !name.starts_with("card")) continue;
        if (access(("/dev/dri/" + name).c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

std::optional<std::string> gl_renderer_of_screen(GdkScreen* screen) {
    // A window of its own that is never shown: GTK 3 draws a window through OpenGL from the
    // moment a GL context is made on it, which leaves a transparent window black.
    GtkWidget* probe = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_screen(GTK_WINDOW(probe), screen);
    gtk_widget_realize(probe);
    GdkWindow* gdk_window = gtk_widget_get_window(probe);
    if (!gdk_window) {
        gtk_widget_destroy(probe);
        return std::nullopt;
    }
    GErrorOut error;
    const auto context = adopt_object(gdk_window_create_gl_context(gdk_window, error.out()));
    std::optional<std::string> name;
    if (context && gdk_gl_context_realize(context.get(), error.out())) {
        gdk_gl_context_make_current(context.get());
        if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) name = text;
        gdk_gl_context_clear_current();
    }
    gtk_widget_destroy(probe);
    return name;
}

}  // namespace tarrowin
