// Resizing by the window's edges in an engine that takes every press itself: WebView2 hosted in
// a frameless window, where the window's own border lies under the web view.
#pragma once
#include <string>
#include <string_view>

namespace tarrowin {

// The text of src/shell/edge_resize.js, compiled in: it declares edgeResize(post, border).
extern const std::string_view kEdgeResizeFunction;

// The script to run in every document: near the window's edges the pointer shows the resize
// cursor, and a press there does not reach the page but goes to the host as
// {"kind":"resize","edge":…} through `post_expr`, a JavaScript expression for a function that
// sends one string to the host.
[[nodiscard]] std::string edge_resize_script(std::string_view post_expr);

}  // namespace tarrowin
