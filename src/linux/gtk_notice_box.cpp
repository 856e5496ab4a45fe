// Notice boxes on Linux. GTK may only be driven from the thread that initialised it, and a
// crashing process can do almost nothing safely, so every box is shown by a fresh helper
// process of this same executable, told what to show through its environment.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "core/platform.h"
#include "diag/diagnostics.h"
#include "linux/gtk_notice_box.h"
#include "linux/linux_signal_stack.h"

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

// Crash reporting. A crashing process may be inside the allocator (glibc aborting on a double
// free) or hold any lock, so its signal handler must not allocate, fork or log. A watcher
// process of this executable is started with the host and waits on a pipe; the handler only
// writes the signal number there and waits for the watcher's answer (write() and read() are
// async-signal-safe), and the watcher writes the crash lines and shows the box. When the host
// ends normally, the pipe closes and the watcher ends too.
//
// The watcher is a fork() of the host: it shares with the host every page the loader mapped and
// relocated, where a fresh process of this executable would relocate WebKitGTK's and GTK's
// libraries once more (some 17 MiB of its own, measured with bench/startup.mjs). The host has
// threads by then (WebKitGTK's allocator starts one when the library loads), so the forked
// watcher makes only async-signal-safe calls: it reads the report and then replaces itself with
// a fresh process of this executable, which writes the crash lines and shows the box.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
int g_report_fd = -1;  // host → watcher: the signal number
int g_answer_fd = -1;  // watcher → host: one byte once the box is closed

void crash_handler(int sig) {
    if (take_fatal_flag() && g_report_fd >= 0) {
        const std::uint32_t code = static_cast<std::uint32_t>(sig);
        if (write(g_report_fd, &code, sizeof code) == static_cast<ssize_t>(sizeof code)) {
            char answer;
            while (read(g_answer_fd, &answer, 1) < 0 && errno == EINTR) {
            }
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// Starts this executable again as a helper with the extra variables; nothing when it cannot.
std::optional<pid_t> spawn_helper(std::initializer_list<std::pair<const char*, std::string>> extra) {
    const auto exe = platform().executable_path();
    if (!exe) return std::nullopt;
    auto env = env_with(extra);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe_copy = *exe;
    char* argv[] = {exe_copy.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, exe->c_str(), nullptr, nullptr, argv, envp.data()) != 0) return std::nullopt;
    return pid;
}

// The crash lines and the box for `code`, then the answer on `out`.
int report_crash(std::uint32_t code, int out) {
    const std::string text = log_crash(code);
    show_dialog(std::string(kCrashCaption).c_str(), text.c_str());
    const char done = 1;
    (void)!write(out, &done, 1);
    return 0;
}

constexpr std::size_t kCodeDigits = 10;  // every std::uint32_t in decimal

// Forks the watcher with the pipes' ends `in` and `out`; `host_ends` are the host's ends, which
// the watcher must not hold (the host's end closing is what tells it the host is gone).
bool fork_watcher(int in, int out, std::initializer_list<int> host_ends) {
    const auto exe = platform().executable_path();
    if (!exe) return false;
    // Everything the child needs is allocated here: after fork() it may not allocate.
    std::string exe_copy = *exe;
    auto env = env_with({{kCrashVar, std::string(kCodeDigits, '0')}});
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* digits = env.back().data() + std::strlen(kCrashVar) + 1;
    char* argv[] = {exe_copy.data(), nullptr};
    const pid_t pid = fork();
    if (pid != 0) return pid > 0;
    for (int fd : host_ends) close(fd);
    std::uint32_t code = 0;
    ssize_t n;
    while ((n = read(in, &code, sizeof code)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof code)) _exit(0);  // the host ended without a crash
    for (std::size_t i = kCodeDigits; i-- > 0; code /= 10) digits[i] = static_cast<char>('0' + code % 10);
    if (dup2(out, STDOUT_FILENO) >= 0) execve(exe_copy.c_str(), argv, envp.data());
    _exit(1);  // the host's read of the answer ends when this end closes
}

}  // namespace

void show_gtk_notice_box(std::string_view caption, std::string_view text) {
    if (const auto pid = spawn_helper({{kCaptionVar, std::string(caption)}, {kTextVar, std::string(text)}})) {
        while (waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    const std::string c(caption), t(text);
    show_dialog(c.c_str(), t.c_str());
}

void install_linux_crash_handler() {
    int report[2], answer[2];
    if (pipe2(report, O_CLOEXEC) != 0) return;
    if (pipe2(answer, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return;
    }
    const bool started = fork_watcher(report[0], answer[1], {report[1], answer[0]});
    close(report[0]);
    close(answer[1]);
    if (!started) {
        close(report[1]);
        close(answer[0]);
        return;
    }
    // The host never waits for its watcher: one with nothing to report ends as soon as the
    // host's end of the pipe closes, and one showing a crash box outlives the host only as
    // long as the box.
    g_report_fd = report[1];
    g_answer_fd = answer[0];

    use_alt_signal_stack_on_this_thread();
    struct sigaction sa {};
    sa.sa_handler = crash_handler;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
}

void keep_crash_handlers_on_alt_stack() {
    for (int sig : kCrashSignals) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_ONSTACK)) continue;
        if (!(now.sa_flags & SA_SIGINFO) && (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN))
            continue;
        now.sa_flags |= SA_ONSTACK;
        sigaction(sig, &now, nullptr);
    }
}

std::optional<int> run_notice_helper_if_asked() {
    // The watcher, after a crash: the code in decimal, the answer expected on standard output.
    if (const char* code = std::getenv(kCrashVar); code && std::strlen(code) == kCodeDigits)
        return report_crash(static_cast<std::uint32_t>(std::strtoul(code, nullptr, 10)), STDOUT_FILENO);
    const char* caption = std::getenv(kCaptionVar);
    const char* text = std::getenv(kTextVar);
    if (caption && text) return show_dialog(caption, text);
    return std::nullopt;
}

}  // namespace tarrowin
