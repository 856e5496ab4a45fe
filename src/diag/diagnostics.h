// Fatal reporting shared by both platforms (on the registered platform, core/platform.h).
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

// A native crash's shared steps: the two crash lines in the log, and the crash box's text,
// which the platform then shows its own way (on the crashing thread, or from a helper).
std::string log_crash(std::uint32_t code);

// Atomically takes the process-wide fatal flag; true for the first caller only.
bool take_fatal_flag();
// Whether a fatal event has been reported (or is being reported) in this run.
bool fatal_flag_taken();

}  // namespace tarrowin
