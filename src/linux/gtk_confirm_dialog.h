// The host's own yes/no question, asked on behalf of the page's confirm().
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace tarrowin {

// Shows the question modal to `parent` and above it (the overlay itself stays above other
// windows), with the buttons 确定 and 取消, and returns at once; `answer` is called once, with
// true only for 确定 (closing the box or Escape answer false).
void ask_confirmation(GtkWindow* parent, const std::string& question, std::function<void(bool)> answer);

}  // namespace tarrowin
