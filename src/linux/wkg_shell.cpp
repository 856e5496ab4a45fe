// WebKitGTK adapter: window, custom-scheme origin, persistent profile, bridge transport.
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/bridge.h"
#include "core/host_messages.h"
#include "core/hotkeys.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/renderer_choice.h"
#include "core/self_check.h"
#include "core/serve.h"
#include "core/shell.h"
#include "diag/diagnostics.h"
#include "linux/glib_ptr.h"
#include "linux/gtk_confirm_dialog.h"
#include "linux/gtk_display_backend.h"
#include "linux/gtk_file_dialogs.h"
#include "linux/gtk_gl_renderer.h"
#include "linux/gtk_hotkeys.h"
#include "linux/gtk_overlay_window.h"
#include "linux/gtk_window.h"
#include "linux/gtk_window_icon.h"
#include "linux/gtk_window_place.h"
#include "linux/linux_crash_watcher.h"
#include "linux/linux_single_instance.h"
#include "linux/linux_startup_trace.h"
#include "linux/wkg_engine.h"
#include "linux/wkg_shell.h"
#include "shell/bridge_script.h"
#include "shell/drag_region_script.h"

namespace tarrowin {
namespace {

std::string user_dir(const char* xdg_var, const char* fallback) {
    if (const char* v = std::getenv(xdg_var); v && *v == '/') return v;
    const char* home = g_get_home_dir();
    return std::string(home ? home : "/tmp") + "/" + fallback;
}

}  // namespace

std::string web_profile_folder() { return user_dir("XDG_DATA_HOME", ".local/share") + "/tarrowin/webview"; }

namespace {

// The page's origin never changes between runs or versions: local storage belongs to it.
constexpr const char* kScheme = "tarrowin";
constexpr const char* kOrigin = "tarrowin://app";
constexpr const char* kHandler = "tarrowin";

// How long the web process may stop answering before it counts as lost.
constexpr guint kUnresponsiveSeconds = 5;

struct Shell {
    const AppConfig* config;
    const ShellCallbacks* callbacks;
    InstanceListener* listener;
    MainWindow main;
    // TARROWIN_COMPOSITING, read once at the start; the renderer choice when it was made
    // before GTK started (no GPU device).
    CompositingWish compositing_wish = CompositingWish::automatic;
    std::optional<CompositingChoice> early_compositing{};
    guint unresponsive_timer = 0;
    bool ending_unresponsive = false;  // we ended the web process ourselves, already counted
    // The page's open "listen" call, answered when a host message comes (core/host_messages.h).
    WebKitScriptMessageReply* listen_reply = nullptr;
    // The JavaScriptCore context WebKitGTK gives the page's messages, for the answer's value.
    // Kept to the end of the process, never released: the last reference would tear down a
    // JavaScriptCore VM on this thread at whatever moment the call ends, and WebKitGTK (2.50) is
    // built without RTTI, which the sanitizer build's vptr check then reports as a fault.
    JSCContext* listen_context = nullptr;
    HostMessages messages{[this](const std::string& text) { answer_listen(text); }};
    GtkOverlayWindow overlay{main};
    HotkeyActions actions{};
    std::unique_ptr<X11Hotkeys> hotkeys{};

    void answer_listen(const std::string& text) {
        if (!listen_reply) return;
        const auto answer = adopt_object(jsc_value_new_string(listen_context, text.c_str()));
        webkit_script_message_reply_return_value(listen_reply, answer.get());
        drop_listen();
    }
    void hold_listen(WebKitScriptMessageReply* reply, JSCContext* context) {
        drop_listen();
        listen_reply = webkit_script_message_reply_ref(reply);
        if (context != listen_context) listen_context = JSC_CONTEXT(g_object_ref(context));
    }
    // Unanswered, WebKitGTK answers the call with undefined to the page it came from.
    void drop_listen() {
        if (listen_reply) webkit_script_message_reply_unref(listen_reply);
        listen_reply = nullptr;
    }
};

void load_page(Shell* shell) {
    const std::string url = std::string(kOrigin) + "/" + std::string(shell->config->window.url);
    webkit_web_view_load_uri(shell->main.view, url.c_str());
}

// The page's web process ended: a crash, the out-of-memory killer, a kill from outside. The
// window would keep its last frame and take no clicks, so the page is loaded afresh (its
// storage lives outside that process), unless the losses come too fast.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->ending_unresponsive) {
        shell->ending_unresponsive = false;
        load_page(shell);
        return;
    }
    const RendererLoss why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? RendererLoss::memory_limit
                             : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? RendererLoss::ended
                                                                                : RendererLoss::crashed;
    if (shell->callbacks->renderer_lost(why)) load_page(shell);
}

gboolean on_unresponsive_too_long(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->unresponsive_timer = 0;
    if (webkit_web_view_get_is_web_process_responsive(shell->main.view)) return G_SOURCE_REMOVE;
    if (shell->callbacks->renderer_lost(RendererLoss::unresponsive)) {
        shell->ending_unresponsive = true;
        webkit_web_view_terminate_web_process(shell->main.view);  // reloaded when it has ended
    }
    return G_SOURCE_REMOVE;
}

void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const bool responsive = webkit_web_view_get_is_web_process_responsive(view);
    if (responsive && shell->unresponsive_timer) {
        g_source_remove(shell->unresponsive_timer);
        shell->unresponsive_timer = 0;
    } else if (!responsive && !shell->unresponsive_timer) {
        shell->unresponsive_timer =
            g_timeout_add_seconds(kUnresponsiveSeconds, on_unresponsive_too_long, shell);
    }
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    std::optional<AssetResponse> r;
    if (const GUriPtr uri{
            g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr)};
        uri && g_strcmp0(g_uri_get_host(uri.get()), "app") == 0)
        r = serve_request(shell->config->assets, shell->config->policy, g_uri_get_path(uri.get()));
    if (!r) {
        const GErrorPtr e{g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found")};
        webkit_uri_scheme_request_finish_error(request, e.get());
        return;
    }
    auto body = std::make_unique<std::string>(std::move(r->body));
    const gsize size = body->size();
    const char* bytes_at = body->data();
    const GBytesPtr bytes{
        g_bytes_new_with_free_func(bytes_at, size, delete_owned<std::string>, body.release())};
    const auto stream = adopt_object(g_memory_input_stream_new_from_bytes(bytes.get()));  // holds its own ref
    const auto response =
        adopt_object(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_content_type(response.get(), r->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (r->csp) soup_message_headers_append(headers, "Content-Security-Policy", r->csp->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Only pages of our own origin may reach the host.
bool from_own_origin(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && g_str_has_prefix(uri, kOrigin) && uri[std::strlen(kOrigin)] == '/';
}

// A bridge message taken in, waiting for its turn in the event loop.
struct PendingMessage {
    Shell* shell;
    std::string text;
    bool from_app_origin;
    GObjectPtr<JSCValue> value;  // its context carries the answer back
    WebKitScriptMessageReply* reply;
    unsigned document;  // the document loaded when it came (HostMessages::document)

    PendingMessage(Shell* s, std::string t, bool own, JSCValue* v, WebKitScriptMessageReply* r, unsigned d)
        : shell(s),
          text(std::move(t)),
          from_app_origin(own),
          value(JSC_VALUE(g_object_ref(v))),
          reply(webkit_script_message_reply_ref(r)),
          document(d) {}
    ~PendingMessage() { webkit_script_message_reply_unref(reply); }
    PendingMessage(const PendingMessage&) = delete;
    PendingMessage& operator=(const PendingMessage&) = delete;
};

void answer_message(PendingMessage& m) {
    Shell* shell = m.shell;
    if (!shell->main.view) return;  // came before the window closed: unanswered, as for a reload
    GtkCommandHost host(shell->main);
    const auto answer_text = handle_bridge_message(m.text, m.from_app_origin, shell->callbacks->dispatch,
                                                   host, shell->messages, m.document);
    if (answer_text) {
        const auto answer =
            adopt_object(jsc_value_new_string(jsc_value_get_context(m.value.get()), answer_text->c_str()));
        webkit_script_message_reply_return_value(m.reply, answer.get());
    } else if (m.document == shell->messages.document()) {  // the page's "listen" call, held open
        shell->hold_listen(m.reply, jsc_value_get_context(m.value.get()));
    }  // else the listen call of a document since replaced: WebKitGTK answers it with undefined
}

// Answered from the event loop rather than inside this signal: a command may hold a modal
// dialog's loop (save_file), which must not run with WebKit's message dispatch on the stack.
// The WebView2 adapter does the same, where the runtime requires it.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    keep_crash_handlers_on_alt_stack();
    const GFreePtr<char> raw{jsc_value_to_string(value)};
    auto pending =
        std::make_unique<PendingMessage>(shell, raw ? raw.get() : "", from_own_origin(shell->main.view),
                                         value, reply, shell->messages.document());
    run_once_idle(std::move(pending), answer_message, G_PRIORITY_DEFAULT);
    return TRUE;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->main.last_press) gdk_event_free(shell->main.last_press);
    shell->main.last_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    const auto edge = edge_at(event->x, event->y, gtk_widget_get_allocated_width(widget),
                              gtk_widget_get_allocated_height(widget));
    if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS && edge) {
        begin_resize_drag(shell->main, *edge);
        return TRUE;
    }
    return FALSE;
}

// The web view's own zoom (Ctrl+wheel, Ctrl +/-/0) stays off: the page zooms itself.
gboolean on_scroll(GtkWidget*, GdkEventScroll* e, gpointer) { return (e->state & GDK_CONTROL_MASK) != 0; }
gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer) {
    if (!(e->state & GDK_CONTROL_MASK)) return FALSE;
    switch (e->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_minus:
        case GDK_KEY_0:
        case GDK_KEY_KP_Add:
        case GDK_KEY_KP_Subtract:
        case GDK_KEY_KP_0: return TRUE;
        default: return FALSE;
    }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        trace_startup("page load started");
        shell->drop_listen();
        shell->messages.page_started();
        shell->callbacks->page_load(PageLoadEvent::started);
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    trace_startup("page loaded");
    shell->callbacks->page_load(PageLoadEvent::finished);
    // glibc (2.36) keeps the memory start-up freed for later use rather than handing it back:
    // 4.5 MiB of the UI process once the page has loaded (bench/README.md). Hand it back once.
    malloc_trim(0);
}

// The page never leaves its origin; links go through open_url.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && g_str_has_prefix(uri, kOrigin)) return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// WebKitGTK (2.50) draws confirm() inside the view as its generic box, titled
// "JavaScript - <page address>" with English buttons; the host asks in its own words. The page
// waits for the answer, which comes when the box is closed.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    auto* shell = static_cast<Shell*>(data);
    webkit_script_dialog_ref(dialog);
    ask_confirmation(shell->main.window, webkit_script_dialog_get_message(dialog), [dialog](bool confirmed) {
        webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    });
    return TRUE;
}

WebKitWebContext* make_context(Shell* shell) {
    const std::string data_dir = web_profile_folder();
    const std::string cache_dir = user_dir("XDG_CACHE_HOME", ".cache") + "/tarrowin/webview";
    // Made here, this user's alone (WebKitGTK would make them readable by everyone).
    for (const std::string& dir : {data_dir, cache_dir}) (void)platform().make_folders(dir);
    const auto manager = adopt_object(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    WebKitWebContext* context = new_single_document_context(manager.get());
    webkit_web_context_register_uri_scheme(context, kScheme, on_scheme_request, shell, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    return context;
}

WebKitUserContentManager* make_content_manager(Shell* shell) {
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    const std::string post =
        "(m) => window.webkit.messageHandlers." + std::string(kHandler) + ".postMessage(m)";
    for (const std::string& source : {bridge_script(post, kVersion), drag_region_script(post)}) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    g_signal_connect(ucm, "script-message-with-reply-received::tarrowin", G_CALLBACK(on_message), shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kHandler, nullptr);
    return ucm;
}

// The window is gone, but the loop may go on a while: a nested loop (the clipboard's wait, a
// dialog) returns to its caller first, and requests already queued still run. Nothing may reach
// the window from here on: what would (a second start, a hotkey, the renderer's watch) goes
// with it, and what remains checks for it.
void on_main_window_destroyed(GtkWidget*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->main.window = nullptr;
    shell->main.view = nullptr;
    shell->listener->stop();
    shell->hotkeys.reset();
    if (shell->unresponsive_timer) g_source_remove(shell->unresponsive_timer);
    shell->unresponsive_timer = 0;
    if (gtk_main_level() > 0) gtk_main_quit();
}

void create_main_window(Shell* shell) {
    const WindowConfig& wc = shell->config->window;
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(win);
    gtk_widget_set_name(win, std::string(wc.label).c_str());
    gtk_window_set_title(window, std::string(wc.title).c_str());
    gtk_window_set_default_size(window, wc.width, wc.height);
    gtk_window_set_decorated(window, wc.decorations);
    gtk_window_set_resizable(window, wc.resizable);
    gtk_window_set_keep_above(window, wc.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, wc.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, wc.skip_taskbar);
    gtk_window_set_accept_focus(window, TRUE);
    if (const auto icon = adopt_object(window_icon_pixbuf())) gtk_window_set_icon(window, icon.get());
    if (wc.transparent) {
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(win)))
            gtk_widget_set_visual(win, rgba);
        gtk_widget_set_app_paintable(win, TRUE);
    }

    const auto context = adopt_object(make_context(shell));
    const auto ucm = adopt_object(make_content_manager(shell));
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                              "user-content-manager", ucm.get(), nullptr));
    if (wc.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    apply_single_document_settings(settings);
    trace_startup("web view made");
    const CompositingChoice compositing =
        shell->early_compositing
            ? *shell->early_compositing
            : choose_compositing(gl_renderer_of_screen(gtk_widget_get_screen(win)), shell->compositing_wish);
    append_log_line(compositing.log_line);
    trace_startup("renderer probed");
    if (!compositing.composited)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), shell);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), shell);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), shell);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), shell);
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), shell);
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), shell);
    g_signal_connect(win, "destroy", G_CALLBACK(on_main_window_destroyed), shell);

    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    shell->main.window = window;
    shell->main.view = view;
    load_page(shell);
    restore_window_place(window, shell->config->settings);
    keep_window_place(window);
    if (wc.visible) gtk_widget_show_all(win);
    if (wc.focus) gtk_widget_grab_focus(GTK_WIDGET(view));
    trace_startup("window shown");
}

// A second start of this copy asked for the window: shown again where it was if hidden, then
// raised and given the keyboard, as the player has just asked for it. Before the window exists
// there is nothing to do: it is about to show itself.
void show_for_second_start(Shell* shell) {
    if (!shell->main.window) return;
    if (!gtk_widget_get_visible(GTK_WIDGET(shell->main.window))) shell->overlay.toggle_visible();
    gtk_window_present(shell->main.window);
    append_log_line(kLogShownForSecondStart);
}

// Grabs the configured hotkeys on X11; on Wayland without X11 there are none to be had.
void start_hotkeys(Shell* shell) {
    if (shell->config->hotkeys.empty()) return;  // all turned off in the settings
    shell->hotkeys = X11Hotkeys::create(
        gtk_widget_get_display(GTK_WIDGET(shell->main.window)),
        [shell](HotkeyAction a) { shell->actions.run(a, shell->overlay, shell->messages); });
    if (!shell->hotkeys) {
        log_hotkeys_unavailable(platform(), kWaylandNoHotkeys);
        return;
    }
    const auto registered = register_hotkeys(
        platform(), shell->config->hotkeys,
        [shell](const HotkeyBinding& b) { return shell->hotkeys->grab(b); }, shell->messages);
    // XWayland hands an X client's key grab only the keys typed into X11 windows: the
    // compositor never shows the X server what goes to a window of its own.
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland && !registered.empty()) {
        append_log_line(kXWaylandHotkeysLine);
        note_hotkeys_limited(std::string(kXWaylandHotkeysLine));
    }
}

}  // namespace

ShellResult run_wkg_shell(const AppConfig& config, const ShellCallbacks& callbacks,
                          InstanceListener& listener) {
    choose_display_backend();
    // Without a GPU device the answer is known before GTK starts, and without the GL context
    // that reading the renderer's name takes (its driver load was the largest single step of
    // the start-up); the engine is then started without OpenGL altogether.
    const CompositingWish wish = compositing_wish(std::getenv("TARROWIN_COMPOSITING"));
    std::optional<CompositingChoice> early_compositing;
    if (wish == CompositingWish::automatic && !gpu_device_available()) {
        early_compositing = choose_compositing_without_gpu();
        start_engine_without_gl();
    }
    if (!gtk_init_check(nullptr, nullptr)) return {1, "cannot open a display (GTK initialisation failed)"};
    trace_startup("GTK initialised");
    Shell shell{&config, &callbacks, &listener, {}};
    shell.compositing_wish = wish;
    shell.early_compositing = std::move(early_compositing);
    listener.serve([&shell] { show_for_second_start(&shell); });
    g_idle_add(
        +[](gpointer data) -> gboolean {
            auto* s = static_cast<Shell*>(data);
            trace_startup("main loop running");
            create_main_window(s);
            start_hotkeys(s);
            trace_startup("hotkeys grabbed");
            if (auto err = s->callbacks->setup()) internal_error("Failed to setup app: " + *err);
            return G_SOURCE_REMOVE;
        },
        &shell);
    gtk_main();
    listener.stop();
    if (shell.unresponsive_timer) g_source_remove(shell.unresponsive_timer);
    if (shell.main.last_press) gdk_event_free(shell.main.last_press);
    shell.hotkeys.reset();
    shell.drop_listen();
    return {0, std::nullopt};  // both ways out of the loop are normal ends
}

}  // namespace tarrowin
