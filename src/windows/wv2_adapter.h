// The WebView2 adapter: creates the runtime's environment, controller and web view in the main
// window, serves the page's origin from the embedded assets, carries the bridge over web
// messages and reports page loads. Builds against the WebView2 SDK's header, or against our
// stand-in of it where the SDK cannot be had.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "core/host_messages.h"
#include "core/shell.h"

namespace tarrowin {

// The page's fixed origin: a host name the adapter answers itself (no request leaves the machine).
inline constexpr wchar_t kWebOrigin[] = L"http://tarrowin.localhost";

// Loads the runtime's loader library and starts creating the runtime's environment, before any
// window is shown: a failure now (no loader, no runtime) is returned as text, and a failure
// later, asynchronously on this thread, goes to the internal-error hook as "Failed to setup app: …".
[[nodiscard]] std::optional<std::string> begin_web_view(const AppConfig& config,
                                                        const ShellCallbacks& callbacks);
// The web view goes into `hwnd` (created once both the environment and the window are there).
void place_web_view(HWND hwnd);
// Both at once, for a window that exists already.
[[nodiscard]] std::optional<std::string> start_web_view(HWND hwnd, const AppConfig& config,
                                                        const ShellCallbacks& callbacks);

// Closes the web view and lets go of the runtime's objects: when the main window is asked to
// close (follow_main_window), and by the shell once its loop has ended, still inside its
// apartment (the objects belong to it; at exit it would be gone). Closing twice does nothing.
void close_web_view();
// Lets go of the runtime's objects without closing them (a view its browser process took with it).
void let_go_of_web_view();

// From now on the web view follows the main window: it keeps the window's size, hears where the
// window moved (the runtime places its tooltips and menus from that), lowers its memory target
// while another window is active, and closes before the window is destroyed
// (win32_main_window.h's listeners).
void follow_main_window();

// The page's host messages, sent over the web view's bridge.
HostMessages& page_messages();

}  // namespace tarrowin
