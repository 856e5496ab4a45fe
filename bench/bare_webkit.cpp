// The baseline for the start-up benchmark: a plain GTK window with a WebKitGTK web view that
// loads the same page from memory (a custom scheme answering from a buffer), and nothing else.
// Prints "loaded" when the load has finished and runs on until it is ended.
//   bare_webkit PAGE              the engine's defaults
//   bare_webkit PAGE --overlay    the engine settings the overlay uses (linux/wkg_engine.h)
// Either way it composites or not as the overlay does on this screen (core/renderer_choice.h,
// TARROWIN_COMPOSITING included): on a software renderer the engine's default, compositing
// through OpenGL, costs the web process some 100 MiB more, which is no measure of the host.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/renderer_choice.h"
#include "linux/gtk_gl_renderer.h"
#include "linux/wkg_engine.h"

static std::string page;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    page = s.str();
    const bool overlay = argc > 2 && std::strcmp(argv[2], "--overlay") == 0;
    gtk_init(&argc, &argv);
    WebKitWebContext* ctx = webkit_web_context_new();
    if (overlay) {  // the same profile folders as the engine's defaults
        WebKitWebContext* plain = ctx;
        ctx = tarrowin::new_single_document_context(webkit_web_context_get_website_data_manager(plain));
        g_object_unref(plain);
    }
    webkit_web_context_register_uri_scheme(
        ctx, "bare",
        [](WebKitURISchemeRequest* r, gpointer) {
            const bool svg = g_str_has_suffix(webkit_uri_scheme_request_get_path(r), ".svg");
            GInputStream* st = g_memory_input_stream_new_from_data(
                svg ? "<svg xmlns='http://www.w3.org/2000/svg'/>" : page.data(),
                svg ? -1 : static_cast<gssize>(page.size()), nullptr);
            webkit_uri_scheme_request_finish(r, st, -1, svg ? "image/svg+xml" : "text/html");
            g_object_unref(st);
        },
        nullptr, nullptr);
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(win), 500, 600);
    GtkWidget* view = webkit_web_view_new_with_context(ctx);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    if (overlay) tarrowin::apply_single_document_settings(settings);
    const tarrowin::CompositingChoice compositing =
        tarrowin::choose_compositing(tarrowin::gl_renderer_of_screen(gtk_widget_get_screen(win)),
                                     tarrowin::compositing_wish(std::getenv("TARROWIN_COMPOSITING")));
    std::fprintf(stderr, "%s\n", compositing.log_line.c_str());
    if (!compositing.composited)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                         if (e == WEBKIT_LOAD_FINISHED) {
                             std::puts("loaded");
                             std::fflush(stdout);
                         }
                     }),
                     nullptr);
    gtk_container_add(GTK_CONTAINER(win), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://app/index.html");
    gtk_widget_show_all(win);
    gtk_main();
    return 0;
}
