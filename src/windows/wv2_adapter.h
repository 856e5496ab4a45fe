// The WebView2 adapter: creates the runtime's environment, controller and web view in the main
// window, serves the page's origin from the embedded assets, carries the bridge over web
// messages and reports page loads. Builds against the WebView2 SDK's header, or against our
// stand-in of it where the SDK cannot be had.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "core/host_messages.h"
#include "shell/shell.h"

namespace tarrowin {

// The page's fixed origin: a host name the adapter answers itself (no request leaves the machine).
inline constexpr wchar_t kWebOrigin[] = L"http://tarrowin.localhost";

// Starts creating the web view in `hwnd`. Creation completes asynchronously on this thread;
// failures then go to the internal-error hook as "Failed to setup app: …". An immediate failure
// (no loader library) is returned as text.
std::optional<std::string> start_web_view(HWND hwnd, const AppConfig& config,
                                          const ShellCallbacks& callbacks);

// Keeps the web view the size of the window.
void resize_web_view(HWND hwnd);

// The page's host messages, sent over the web view's bridge.
HostMessages& page_messages();

// The main window became active (true) or the player went elsewhere, most often back to the
// game: the web view's memory target follows.
void web_view_window_activated(HWND hwnd, bool active);

}  // namespace tarrowin
