// The WebKitGTK shell: the main window, its web view under the app's own scheme, the bridge.
#pragma once
#include <string>

#include "core/config.h"
#include "core/shell.h"
#include "linux/linux_single_instance.h"

namespace tarrowin {

// The web profile's folder: the page's local storage (the progress record) lives here, shared
// by the normal and the portable edition.
[[nodiscard]] std::string web_profile_folder();

// Builds the main window and runs GTK's event loop on the calling (main) thread; `listener`
// (this copy's socket for second starts) shows the window while it exists.
ShellResult run_wkg_shell(const AppConfig& config, const ShellCallbacks& callbacks,
                          InstanceListener& listener);

}  // namespace tarrowin
