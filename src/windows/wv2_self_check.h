// The self-check's questions to the WebView2 runtime: its version, which of the optional
// interfaces the program uses it has, and its processes' memory.
#pragma once
#include <cstdint>
#include <optional>

#include "core/self_check.h"
#include "windows/wv2_sdk.h"

namespace tarrowin {

class WebView2View;

// Of the web view `web` (none: the window has none).
EngineCheckFacts web_view_engine_facts(const WebView2View* web);

// The working sets of the runtime's processes: all of them where the runtime lists them
// (ICoreWebView2Environment8), else its browser process alone.
struct BrowserMemory {
    std::uint64_t bytes = 0;
    int processes = 0;
};
std::optional<BrowserMemory> web_view_memory(const WebView2View* web);

}  // namespace tarrowin
