// Window dragging by the page's "-webkit-app-region" rules, for engines that do not honour them:
// WebKitGTK, and WebView2 runtimes without non-client region support. The script finds the
// page's drag and no-drag selectors in its own style text and asks the host to start a move.
#pragma once
#include <string>
#include <string_view>

namespace tarrowin {
// The script to run in every document: a primary-button press on a drag region posts
// {"kind":"drag"} through `post_expr`, a JavaScript expression for a function that sends one
// string to the host.
[[nodiscard]] std::string drag_region_script(std::string_view post_expr);
}  // namespace tarrowin
