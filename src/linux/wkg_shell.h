// The WebKitGTK shell: the main window, its web view under the app's own scheme, the bridge.
#pragma once
#include "core/config.h"
#include "core/shell.h"

namespace tarrowin {

// Builds the main window and runs GTK's event loop on the calling (main) thread.
ShellResult run_wkg_shell(const AppConfig& config, const ShellCallbacks& callbacks);

}  // namespace tarrowin
