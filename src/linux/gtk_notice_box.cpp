// Notice boxes on Linux. GTK may only be driven from the thread that initialised it, and a
// crashing process can do almost nothing safely, so every box is shown by a fresh helper
// process of this same executable, told what to show through its environment.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/notice.h"
#include "diag/diagnostics.h"
#include "core/platform.h"
#include "linux/gtk_notice_box.h"

extern char** environ;

namespace tarrowin {
namespace {

constexpr const char* kCaptionVar = "TARROWIN_NOTICE_CAPTION";
constexpr const char* kTextVar = "TARROWIN_NOTICE_TEXT";
constexpr const char* kCrashVar = "TARROWIN_NOTICE_CRASH";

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
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n\n%s\n", caption, text);
        return 1;
    }
    GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text);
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

std::vector<std::string> env_with(std::initializer_list<std::pair<const char*, std::string>> extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        bool ours = false;
        for (const char* v : {kCaptionVar, kTextVar, kCrashVar})
            ours = ours || (std::strncmp(*e, v, std::strlen(v)) == 0 && (*e)[std::strlen(v)] == '=');
        if (!ours) env.emplace_back(*e);
    }
    for (const auto& [k, v] : extra) env.push_back(std::string(k) + "=" + v);
    return env;
}

// Crash path state, prepared at install time so the signal handler only formats and execs.
char g_exe[PATH_MAX];
char g_crash_slot[64];
std::vector<char*> g_crash_env;
std::vector<std::string> g_crash_env_store;

void crash_handler(int sig) {
    if (take_fatal_flag() && g_exe[0]) {
        static const char hex[] = "0123456789ABCDEF";
        const std::size_t base = std::strlen(kCrashVar) + 1;
        for (int i = 7; i >= 0; --i) g_crash_slot[base + 7 - i] = hex[(static_cast<unsigned>(sig) >> (i * 4)) & 0xF];
        char* argv[] = {g_exe, nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            execve(g_exe, argv, g_crash_env.data());
            _exit(127);
        }
        if (pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void show_gtk_notice_box(std::string_view caption, std::string_view text) {
    const auto exe = platform().executable_path();
    if (exe) {
        auto env = env_with({{kCaptionVar, std::string(caption)}, {kTextVar, std::string(text)}});
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe_copy = *exe;
        char* argv[] = {exe_copy.data(), nullptr};
        pid_t pid;
        if (posix_spawn(&pid, exe->c_str(), nullptr, nullptr, argv, envp.data()) == 0) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            return;
        }
    }
    const std::string c(caption), t(text);
    show_dialog(c.c_str(), t.c_str());
}

void install_linux_crash_handler() {
    if (const auto exe = platform().executable_path(); exe && exe->size() < sizeof g_exe)
        std::memcpy(g_exe, exe->c_str(), exe->size() + 1);
    g_crash_env_store = env_with({});
    std::snprintf(g_crash_slot, sizeof g_crash_slot, "%s=00000000", kCrashVar);
    for (auto& e : g_crash_env_store) g_crash_env.push_back(e.data());
    g_crash_env.push_back(g_crash_slot);
    g_crash_env.push_back(nullptr);

    static std::vector<char> alt_stack(1 << 16);
    stack_t ss{};
    ss.ss_sp = alt_stack.data();
    ss.ss_size = alt_stack.size();
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_handler = crash_handler;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
}

std::optional<int> run_notice_helper_if_asked() {
    if (const char* code = std::getenv(kCrashVar)) {
        const auto value = static_cast<std::uint32_t>(std::strtoul(code, nullptr, 16));
        const std::string text = log_crash(value);
        return show_dialog(std::string(kCrashCaption).c_str(), text.c_str());
    }
    const char* caption = std::getenv(kCaptionVar);
    const char* text = std::getenv(kTextVar);
    if (caption && text) return show_dialog(caption, text);
    return std::nullopt;
}

}  // namespace tarrowin
