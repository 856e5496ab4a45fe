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

// Starts creating the web view in `hwnd`. Creation completes asynchronously on this thread;
// failures then go to the internal-error hook as "Failed to setup app: …". An immediate failure
// (no loader library) is returned as text.
std::optional<std::string> start_web_view(HWND hwnd, const AppConfig& config,
                                          const ShellCallbacks& callbacks);

// Closes the web view and lets go of the runtime's objects; called by the shell when its loop
// has ended, inside its apartment (the objects belong to it; at exit it would be gone).
void close_web_view();

// From now on the web view follows the main window: it keeps the window's size, hears where the
// window moved (the runtime places its tooltips and menus from that) and lowers its memory
// target while another window is active (win32_main_window.h's listeners).
void follow_main_window();

// The page's host messages, sent over the web view's bridge.
HostMessages& page_messages();

}  // namespace tarrowin
