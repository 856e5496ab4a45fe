// The seam between the host and a web-view shell adapter (WebKitGTK on Linux, WebView2 on
// Windows). The host hands its configuration and three callbacks to Platform::run_shell; the
// adapter owns the window, the web view, the page's origin and the bridge transport.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge.h"
#include "core/config.h"
#include "core/renderer_loss.h"

namespace tarrowin {

enum class PageLoadEvent { started, finished };

struct ShellCallbacks {
    // Once, after the main window and its web view exist; an error text fails the start.
    std::function<std::optional<std::string>()> setup;
    std::function<void(PageLoadEvent)> page_load;
    // Every bridge call; the adapter passes its own CommandHost for the calling window.
    Dispatcher dispatch;
    // The page's renderer was lost; true: reload the page, false: the host has given up (and
    // reported it).
    std::function<bool(RendererLoss)> renderer_lost;
};

struct ShellResult {
    int exit_code = 0;
    std::optional<std::string> start_error;  // the shell could not build or start
};

}  // namespace tarrowin
