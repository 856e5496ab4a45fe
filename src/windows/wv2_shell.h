// The WebView2 shell: the main window, its event loop and its web view.
#pragma once
#include "core/config.h"
#include "shell/shell.h"

namespace tarrowin {

// Enters the UI thread's COM apartment, creates the main window and runs the event loop.
ShellResult run_wv2_shell(const AppConfig& config, const ShellCallbacks& callbacks);

}  // namespace tarrowin
