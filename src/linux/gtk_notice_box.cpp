// Notice boxes on Linux. GTK may only be driven from the thread that initialised it, and a
// crashing process can do almost nothing safely, so every box is shown by a fresh helper
// process of this same executable, told what to show through its environment.
#include <sys/wait.h>

#include <gtk/gtk.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "core/platform.h"
#include "diag/diagnostics.h"
#include "linux/gtk_display_backend.h"
#include "linux/gtk_notice_box.h"
#include "linux/linux_self_exec.h"

namespace tarrowin {
namespace {

constexpr const char* kCaptionVar = "TARROWIN_NOTICE_CAPTION";
constexpr const char* kTextVar = "TARROWIN_NOTICE_TEXT";

gboolean on_dialog_key(GtkWidget*, GdkEventKey* e, gpointer text) {
    if ((e->state & GDK_CONTROL_MASK) && (e->keyval == GDK_KEY_c || e->keyval == GDK_KEY_C)) {
        GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(cb, static_cast<const char*>(text), -1);
        gtk_clipboard_store(cb);
        return TRUE;
    }
    return FALSE;
}

int show_dialog(const char* caption, const char* text) {
    use_hosts_display_backend();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n\n%s\n", caption, text);
        return 1;
    }
    GtkWidget* d =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(d), caption);
    gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
    gtk_window_set_urgency_hint(GTK_WINDOW(d), TRUE);
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
    g_signal_connect(d, "key-press-event", G_CALLBACK(on_dialog_key), const_cast<char*>(text));
    gtk_widget_show_all(d);
    gtk_window_present_with_time(GTK_WINDOW(d), GDK_CURRENT_TIME);
    gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    while (gtk_events_pending()) gtk_main_iteration();
    return 0;
}

// The box's helper process, or nothing (and the reason in the log) when it cannot be started.
std::optional<pid_t> spawn_box(std::string_view caption, std::string_view text) {
    SelfExec helper({{kCaptionVar, std::string(caption)}, {kTextVar, std::string(text)}});
    const auto pid = helper.spawn();
    if (!pid) {
        // GTK may only be driven from the thread that initialised it, which may be this one's
        // or one that is waiting for this box: no box in this process. The text stays in the
        // log (the caller wrote it there) and goes to stderr.
        append_log_line(notice_box_unavailable_line(std::strerror(pid.error())));
        std::fprintf(stderr, "%.*s\n\n%.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        return std::nullopt;
    }
    return *pid;
}

}  // namespace

void show_gtk_notice_box(std::string_view caption, std::string_view text) {
    if (const auto pid = spawn_box(caption, text))
        while (waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
        }
}

void start_gtk_notice_box(std::string_view caption, std::string_view text) { (void)spawn_box(caption, text); }

void show_notice_box_here(std::string_view caption, std::string_view text) {
    const std::string c(caption), t(text);
    (void)show_dialog(c.c_str(), t.c_str());
}

std::optional<int> run_notice_helper_if_asked() {
    const char* caption = std::getenv(kCaptionVar);
    const char* text = std::getenv(kTextVar);
    if (caption && text) return show_dialog(caption, text);
    return std::nullopt;
}

}  // namespace tarrowin
