/*
 * Lets one fatal event per run reach the player. An atomic flag admits the first caller, and
 * report_fatal logs the event, shows a notice box and ends the process. log_crash writes a native
 * crash's lines and returns its box text. The terminate hook turns uncaught exceptions into
 * internal_error reports.
 */
#include "diag/diagnostics.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>

#include "core/log.h"
#include "core/messages.h"
#include "core/platform.h"

namespace tarrowin {
namespace {
std::atomic<bool> g_fatal{false};
}

// exchange returns the old value, so only the first caller sees false and gets true.
bool take_fatal_flag() { return !g_fatal.exchange(true); }

bool fatal_flag_taken() { return g_fatal.load(); }

void report_fatal(std::string_view message) {
    if (!take_fatal_flag()) return;
    Platform& p = platform();
    append_log_line(p, kFatalLogBanner);
    append_log_line(p, message);
    // Missing program files take precedence; otherwise the intro depends on whether the web
    // runtime is found.
    const FatalIntro intro = p.program_files_missing() ? FatalIntro::files_missing
                             : p.web_runtime_found()   ? FatalIntro::runtime_found
                                                       : FatalIntro::runtime_missing;
    const std::string text = fatal_box_text(intro, message, log_file_path(p));
    const std::string caption(kFatalCaption);
    // The box runs on its own registered host thread. If that thread cannot start, it is shown on
    // the calling thread instead.
    try {
        std::thread box([&] {
            p.enter_host_thread("fatal-dialog");
            p.show_notice_box(caption, text);
        });
        box.join();
    } catch (const std::system_error&) {
        p.show_notice_box(caption, text);
    }
    // _Exit skips atexit handlers and destructors, so nothing runs after the box closes.
    std::_Exit(1);
}

std::string log_crash(std::uint32_t code) {
    Platform& p = platform();
    append_log_line(p, kCrashLogBanner);
    append_log_line(p, crash_code_line(code));
    return crash_box_text(code, log_file_path(p));
}

void internal_error(std::string_view message, std::source_location where) {
    report_fatal(internal_error_message(where.file_name(), where.line(), where.column(), message));
}

void install_internal_error_hook() {
    std::set_terminate([] {
        std::string what = "std::terminate called without an active exception";
        if (auto e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                what = std::string("uncaught exception: ") + ex.what();
            } catch (...) {
                what = "uncaught exception of unknown type";
            }
        }
        // internal_error returns only when the flag was already taken.
        internal_error(what);
        // Reached only when another fatal event is already being reported: stop this thread.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
}

}  // namespace tarrowin
