// Notice boxes and crash reporting on Linux, both shown by a helper process of this executable.
#pragma once
#include <optional>
#include <string_view>

namespace tarrowin {
// Shows the box (through a helper process) and returns when the user has closed it.
void show_gtk_notice_box(std::string_view caption, std::string_view text);
// Signal handlers for native crashes: the crash box and the two crash lines of the log.
void install_linux_crash_handler();

// JavaScriptCore (WebKitGTK 2.50) puts its own handlers in front of ours for the crash signals
// when the UI process makes its first script context (with the first bridge message), and
// passes on the faults that are not its own; but it installs them without SA_ONSTACK, so a
// stack overflow on the main thread would kill the process before any handler ran. This puts
// every crash-signal handler installed since back on the alternate stack; call it where a new
// script context may have appeared. It can go once JavaScriptCore installs with SA_ONSTACK.
void keep_crash_handlers_on_alt_stack();
// When this process was started to show a notice box, shows it and gives the exit code.
std::optional<int> run_notice_helper_if_asked();
}  // namespace tarrowin
