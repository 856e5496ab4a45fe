// Notice boxes on Linux, shown by a helper process of this executable.
#pragma once
#include <optional>
#include <string_view>

namespace tarrowin {
// Shows the box (through a helper process) and returns when the user has closed it.
void show_gtk_notice_box(std::string_view caption, std::string_view text);
// Starts the box's helper process and returns at once; the box stays after this process ends.
void start_gtk_notice_box(std::string_view caption, std::string_view text);
// Shows the box in this process, which must not have initialised GTK on another thread; for
// the helpers.
void show_notice_box_here(std::string_view caption, std::string_view text);
// When this process was started to show a notice box, shows it and gives the exit code.
[[nodiscard]] std::optional<int> run_notice_helper_if_asked();
}  // namespace tarrowin
