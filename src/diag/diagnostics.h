// Fatal reporting shared by both platforms, and the platform hooks it stands on.
#pragma once
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace tarrowin {

// Logs the failure, shows the start-up failure box and ends the process with exit code 1.
// Returns only when an earlier fatal event has already been reported.
void report_fatal(std::string_view message);

// The internal-error hook: "file:line:col" + LF + message, then report_fatal.
void internal_error(std::string_view message, std::source_location where = std::source_location::current());

// Routes std::terminate (uncaught exceptions on any thread) to internal_error.
void install_internal_error_hook();

// Atomically takes the process-wide fatal flag; true for the first caller only.
bool take_fatal_flag();

// --- platform side -------------------------------------------------------------------
// Shows the notice box and returns when the user has closed it; any thread may call it.
void show_notice_box(std::string_view caption, std::string_view text);
// Native crash reporting (signal handlers on Linux, unhandled-exception filter on Windows).
void install_crash_handler();
// The web runtime: its header line for the log, and whether it was found.
std::string web_runtime_log_line();
bool web_runtime_found();
// Gives the calling thread a name visible to debuggers.
void name_this_thread(const char* name);
// Runs `fn` on a thread with the given stack size and waits; false if it cannot be started.
bool run_on_big_stack(void (*fn)(void*), void* arg, std::size_t stack_bytes, std::string* error);

}  // namespace tarrowin
