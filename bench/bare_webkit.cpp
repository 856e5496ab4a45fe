// The baseline for the start-up benchmark: a plain GTK window with a WebKitGTK web view that
// loads the same page from memory (a custom scheme answering from a buffer), and nothing else.
// Prints "loaded" when the load has finished and runs on until it is ended. With
// TARROWIN_TRACE_STARTUP set it writes the host's start-up step lines for the steps it shares.
//   bare_webkit PAGE              the engine's defaults
//   bare_webkit PAGE --overlay    the engine settings the overlay uses (linux/wkg_engine.h)
//   … --no-compositing            drawn without OpenGL compositing, as the overlay is on a
//                                 software renderer (the start-up benchmark passes the overlay's
//                                 choice on, so both windows composite or neither does)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "linux/linux_startup_trace.h"
#include "linux/wkg_engine.h"

static std::string page;

int main(int argc, char** argv) {
    using tarrowin::trace_startup;  // the host's step names, where the step is the same
    trace_startup("main entered");
    if (argc < 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    page = s.str();
    bool overlay = false, no_compositing = false;
    for (int i = 2; i < argc; ++i) {
        overlay = overlay || std::strcmp(argv[i], "--overlay") == 0;
        no_compositing = no_compositing || std::strcmp(argv[i], "--no-compositing") == 0;
    }
    gtk_init(&argc, &argv);
    trace_startup("GTK initialised");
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
    if (no_compositing)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    trace_startup("web view made");
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                         if (e == WEBKIT_LOAD_STARTED) trace_startup("page load started");
                         if (e == WEBKIT_LOAD_FINISHED) {
                             trace_startup("page loaded");
                             std::puts("loaded");
                             std::fflush(stdout);
                         }
                     }),
                     nullptr);
    gtk_container_add(GTK_CONTAINER(win), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://app/index.html");
    gtk_widget_show_all(win);
    trace_startup("window shown");
    gtk_main();
    return 0;
}
