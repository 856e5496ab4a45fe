// Crash reporting. A crashing process may be inside the allocator (glibc aborting on a double
// free) or hold any lock, so its signal handler must not allocate, fork or log. A watcher
// process is started with the host and waits on a pipe; the handler only writes the signal
// number there and waits for the answer that the crash is logged (write() and read() are
// async-signal-safe), then lets the signal end the host. The frozen overlay is gone before the
// crash box shows, so it cannot cover the box. When the host ends normally, the pipe closes and
// the watcher ends too.
//
// The watcher is a fork() of the host: it shares with the host every page the loader mapped and
// relocated, where a fresh process of this executable would relocate WebKitGTK's and GTK's
// libraries once more (some 17 MiB of its own, measured with bench/startup.mjs). The host has
// threads by then (WebKitGTK's allocator starts one when the library loads), so the forked
// watcher makes only async-signal-safe calls: it reads the report and then replaces itself with
// a fresh process of this executable (the crash report), which writes the crash lines, answers,
// waits for the host to end and shows the box.
#include "linux/linux_crash_watcher.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "diag/diagnostics.h"
#include "linux/linux_fd.h"
#include "linux/linux_self_exec.h"
#include "linux/linux_signal_stack.h"

namespace tarrowin {
namespace {

constexpr const char* kCrashVar = "TARROWIN_NOTICE_CRASH";  // the signal number, in decimal
constexpr std::size_t kCodeDigits = 10;                     // every std::uint32_t in decimal
// The crash report's descriptors, as the watcher hands them over: the answer to the host, and
// the host's report pipe, whose end tells that the host has ended.
constexpr int kAnswerFd = 3;
constexpr int kHostFd = 4;
// How long the crash report waits for the crashed host to end before it shows the box anyway.
constexpr int kHostEndWaitMs = 5000;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
std::atomic<int> g_report_fd{-1};  // host → watcher: the signal number
std::atomic<int> g_answer_fd{-1};  // watcher → host: one byte once the crash is logged

void crash_handler(int sig) {
    const int report = g_report_fd.load();
    if (take_fatal_flag() && report >= 0) {
        const std::uint32_t code = static_cast<std::uint32_t>(sig);
        if (write(report, &code, sizeof code) == static_cast<ssize_t>(sizeof code)) {
            char answer;
            while (read(g_answer_fd.load(), &answer, 1) < 0 && errno == EINTR) {
            }
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// In the forked watcher: `fd` as descriptor `to`, kept across exec.
bool move_fd(int fd, int to) { return dup2(fd, to) == to && fcntl(to, F_SETFD, 0) == 0; }

// In the forked watcher: closes every descriptor from `first` on. close_range() came with
// Linux 5.9; before it, each is closed up to the process's limit.
void close_from(int first) {
    if (close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
    rlimit limit{};
    const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? limit.rlim_cur
                           : rlim_t{65536};
    for (rlim_t fd = static_cast<rlim_t>(first); fd < end; ++fd) close(static_cast<int>(fd));
}

// Forks the watcher with the pipes' ends `in` and `out`; `host_ends` are the host's own ends
// of the same pipes. Returns its process id.
pid_t fork_watcher(int in, int out, const int (&host_ends)[2]) {
    // Everything the child needs is allocated here: after fork() it may not allocate.
    SelfExec report({{kCrashVar, std::string(kCodeDigits, '0')}});
    char* digits = report.last_value();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Out of the way of the numbers the report gets them under, then every other descriptor
    // this process inherited goes. The host's ends of the pipes go by number, wherever they
    // are: the host's end closing is what tells the watcher the host is gone, and the host's
    // output on a standard stream must never reach the report pipe (the standard streams are
    // never closed descriptors here: linux_platform.cpp opens them first).
    const int high_in = fcntl(in, F_DUPFD_CLOEXEC, 10);
    const int high_out = fcntl(out, F_DUPFD_CLOEXEC, 10);
    if (high_in < 0 || high_out < 0) _exit(1);
    for (const int fd : {host_ends[0], host_ends[1], in, out}) close(fd);
    if (!move_fd(high_out, kAnswerFd) || !move_fd(high_in, kHostFd)) _exit(1);
    close_from(kHostFd + 1);
    std::uint32_t code = 0;
    ssize_t n;
    while ((n = read(kHostFd, &code, sizeof code)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof code)) _exit(0);  // the host ended without a crash
    for (std::size_t i = kCodeDigits; i-- > 0; code /= 10) digits[i] = static_cast<char>('0' + code % 10);
    report.exec_or_exit();  // the host's read of the answer ends when this process ends
}

// Waits until every writer of `fd` has gone (the host has ended), at most `ms`.
void wait_for_end_of(int fd, int ms) {
    const gint64 until = g_get_monotonic_time() + gint64{ms} * 1000;
    char buf[64];
    for (;;) {
        const gint64 left = (until - g_get_monotonic_time()) / 1000;
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        const int rc = poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

}  // namespace

void install_linux_crash_handler() {
    int report[2], answer[2];
    if (pipe2(report, O_CLOEXEC) != 0) return;
    UniqueFd report_read(report[0]), report_write(report[1]);
    if (pipe2(answer, O_CLOEXEC) != 0) return;
    UniqueFd answer_read(answer[0]), answer_write(answer[1]);
    const pid_t watcher =
        fork_watcher(report_read.get(), answer_write.get(), {report_write.get(), answer_read.get()});
    if (watcher < 0) return;
    // The host never waits for its watcher: one with nothing to report ends as soon as the
    // host's end of the pipe closes, and one showing a crash box outlives the host. But one
    // that ends early (killed from outside) is reaped, and no crash is reported to it after.
    g_report_fd = report_write.release();
    g_answer_fd = answer_read.release();
    g_child_watch_add(
        watcher,
        +[](GPid pid, gint, gpointer) {
            g_spawn_close_pid(pid);
            const int fd = g_report_fd.exchange(-1);
            if (fd >= 0) close(fd);
        },
        nullptr);

    use_alt_signal_stack_on_this_thread();
    struct sigaction sa {};
    sa.sa_handler = crash_handler;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
}

void keep_crash_handlers_on_alt_stack() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    for (int sig : kCrashSignals) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_ONSTACK)) continue;
        if (!(now.sa_flags & SA_SIGINFO) && (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN))
            continue;
        now.sa_flags |= SA_ONSTACK;
        sigaction(sig, &now, nullptr);
    }
}

std::optional<int> run_crash_report_if_asked(ShowBox show_box) {
    const char* code = std::getenv(kCrashVar);
    if (!code || std::strlen(code) != kCodeDigits) return std::nullopt;
    const std::string text = log_crash(static_cast<std::uint32_t>(std::strtoul(code, nullptr, 10)));
    // A host that has already ended has closed the other end: the answer is then lost, and the
    // box must still come.
    signal(SIGPIPE, SIG_IGN);
    const char logged = 1;
    (void)!write(kAnswerFd, &logged, 1);
    close(kAnswerFd);
    wait_for_end_of(kHostFd, kHostEndWaitMs);
    close(kHostFd);
    show_box(kCrashCaption, text);
    return 0;
}

}  // namespace tarrowin
