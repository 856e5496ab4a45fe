#include "linux/linux_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <webkit2/webkit2.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/assets.h"
#include "core/log.h"
#include "core/messages.h"
#include "host/start.h"
#include "linux/gtk_notice_box.h"
#include "linux/linux_crash_watcher.h"
#include "linux/linux_fd.h"
#include "linux/linux_signal_stack.h"
#include "linux/linux_startup_trace.h"
#include "linux/wkg_shell.h"

namespace tarrowin {

namespace fs = std::filesystem;

ShellResult LinuxPlatform::run_shell(const AppConfig& config, const ShellCallbacks& callbacks) {
    trace_startup("configuration and settings read");
    if (profile_error_) return {1, profile_error_};
    if (listener_error_) append_log_line(instance_listener_failed_line(*listener_error_));
    return run_wkg_shell(config, callbacks, listener_);
}

std::optional<int> LinuxPlatform::take_profile_or_hand_over() {
    const std::string folder = web_profile_folder();
    // Made here, this user's alone (WebKitGTK would make it readable by everyone).
    (void)make_folders(folder);
    const Edition mine = running_copy_is_portable(*this) ? Edition::portable : Edition::normal;
    InstanceClaim claim = claim_profile(folder, mine);
    switch (claim.outcome) {
        case InstanceClaim::Outcome::first:
            profile_lock_ = std::move(claim.lock);
            listener_ = std::move(claim.listener);
            if (!claim.listener_error.empty()) listener_error_ = std::move(claim.listener_error);
            trace_startup("profile taken");
            return std::nullopt;
        case InstanceClaim::Outcome::failed:
            // Reported as the start's failure, after the log's header.
            profile_error_ = profile_lock_failed(lossy_utf8(folder), claim.why);
            return std::nullopt;
        case InstanceClaim::Outcome::second: break;
    }
    const std::optional<long> pid = claim.holder ? std::optional<long>(claim.holder->pid) : std::nullopt;
    switch (claim.second) {
        case SecondStart::handed_over: append_log_line(kLogOtherShown); return 0;
        case SecondStart::other_edition:
            if (claim.holder) {
                append_log_line(other_edition_line(claim.holder->edition));
                start_gtk_notice_box(kAlreadyRunningCaption,
                                     other_edition_box_text(claim.holder->edition, mine));
                return 0;
            }
            // The other edition's answer names it; without a holder there is nothing to tell
            // but that the profile is held by a copy that did not say which.
            [[fallthrough]];
        case SecondStart::not_answering:
            append_log_line(not_answering_line(pid));
            start_gtk_notice_box(kAlreadyRunningCaption, not_answering_box_text(pid));
            return 1;
    }
    return 1;
}

std::string LinuxPlatform::web_runtime_line() {
    return "WebKitGTK = " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

std::optional<std::string> LinuxPlatform::executable_path() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p.string();
}

std::optional<std::string> LinuxPlatform::user_state_folder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') return state;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/state";
    return std::nullopt;
}

std::optional<std::string> LinuxPlatform::temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp == '/' ? tmp : "/tmp";
}

LocalTime LinuxPlatform::local_time() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The folders made here hold the player's log, settings and web profile: this user's alone.
bool LinuxPlatform::make_folders(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::path made;
    for (const fs::path& part : fs::path(folder)) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return fs::is_directory(folder, ec);
}

namespace {

// The log's last place is the shared temporary folder, where anyone may plant a link or a
// file of that name: a log file is opened without following a symbolic link and used only
// when it is a regular file of this user's with no other name (a hard link to one of the
// user's files would pass the owner test), and it is emptied through that same descriptor,
// never by path. There, where others can list it, it is readable by this user alone.
UniqueFd open_own_log(const std::string& path, const std::optional<std::string>& temp_folder) {
    const bool shared = temp_folder && path.starts_with(*temp_folder + "/");
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                       shared ? 0600 : 0644));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (shared && st.st_nlink != 1))
        return UniqueFd();
    return fd;
}

}  // namespace

bool LinuxPlatform::can_append(const std::string& path) { return open_own_log(path, temp_folder()).ok(); }

std::optional<std::uint64_t> LinuxPlatform::file_size(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

void LinuxPlatform::truncate_file(const std::string& path) {
    if (const UniqueFd fd = open_own_log(path, temp_folder()); fd.ok()) (void)::ftruncate(fd.get(), 0);
}

void LinuxPlatform::append_to_file(const std::string& path, std::string_view bytes) {
    const UniqueFd fd = open_own_log(path, temp_folder());
    if (fd.ok()) (void)!::write(fd.get(), bytes.data(), bytes.size());
}

void LinuxPlatform::show_notice_box(std::string_view caption, std::string_view text) {
    show_gtk_notice_box(caption, text);
}

void LinuxPlatform::install_crash_handler() {
    trace_startup("log header written");
    install_linux_crash_handler();
    trace_startup("crash watcher started");
}

void LinuxPlatform::enter_host_thread(const char* name) {
    pthread_setname_np(pthread_self(), name);
    use_alt_signal_stack_on_this_thread();
}

namespace {

// A program started with standard input, output or error closed would hand those numbers to the
// first descriptors it opens: a pipe of the crash watcher on descriptor 1 would then take every
// line written to the standard output (by GLib, by the engine's processes, which inherit it) as
// a crash. Each closed one is opened on /dev/null before anything else runs: from the
// executable's pre-initialisation array, which the loader runs before the constructors of any
// library.
void open_closed_std_streams(int, char**, char**) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);  // the lowest free number: fd
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}
[[gnu::used,
  gnu::section(".preinit_array")]] void (*const g_open_std_streams)(int, char**,
                                                                    char**) = open_closed_std_streams;

}  // namespace

int linux_main(const Dispatcher& dispatch, AssetTable assets) {
    trace_startup("main entered");
    static LinuxPlatform platform;
    set_platform(platform);
    if (auto rc = run_crash_report_if_asked(show_notice_box_here)) return *rc;
    if (auto rc = run_notice_helper_if_asked()) return *rc;
    if (auto rc = platform.take_profile_or_hand_over()) return *rc;
    return host_main(platform, dispatch, assets);
}

}  // namespace tarrowin
