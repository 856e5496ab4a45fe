// Native crash reporting on Linux: signal handlers in the host, and a watcher process that
// writes the crash lines and has the crash box shown once the host has ended.
#pragma once
#include <optional>
#include <string_view>

namespace tarrowin {

// Starts the watcher and installs the handlers for the crash signals.
void install_linux_crash_handler();

// JavaScriptCore (WebKitGTK 2.50) puts its own handlers in front of ours for the crash signals
// when the UI process makes its first script context (before the first bridge message comes),
// and passes on the faults that are not its own; but it installs them without SA_ONSTACK, so a
// stack overflow on the main thread would kill the process before any handler ran. This puts
// every crash-signal handler installed since back on the alternate stack; it does its work on
// its first call only, as JavaScriptCore installs its handlers once per process. It can go once
// JavaScriptCore installs with SA_ONSTACK.
void keep_crash_handlers_on_alt_stack();

// The crash report, when this process was started as one: the crash lines in the log, then
// `show_box` once the crashed host has ended. Gives the exit code.
using ShowBox = void (*)(std::string_view caption, std::string_view text);
[[nodiscard]] std::optional<int> run_crash_report_if_asked(ShowBox show_box);

}  // namespace tarrowin
