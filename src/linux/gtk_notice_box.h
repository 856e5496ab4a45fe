// Notice boxes and crash reporting on Linux, both shown by a helper process of this executable.
#pragma once
#include <optional>
#include <string_view>

namespace tarrowin {
// Shows the box (through a helper process) and returns when the user has closed it.
void show_gtk_notice_box(std::string_view caption, std::string_view text);
// Signal handlers for native crashes: the crash box and the two crash lines of the log.
void install_linux_crash_handler();
// When this process was started to show a notice box, shows it and gives the exit code.
std::optional<int> run_notice_helper_if_asked();
}  // namespace tarrowin
