// The WebView2 shell: the main window, its event loop and its web view.
#pragma once
#include "core/config.h"
#include "core/platform.h"
#include "core/shell.h"

namespace tarrowin {

// Enters the UI thread's COM apartment, creates the main window (where the player left it, by
// the settings file of `p`) and runs the event loop.
ShellResult run_wv2_shell(Platform& p, const AppConfig& config, const ShellCallbacks& callbacks);

}  // namespace tarrowin
