/*
 * Wraps the compiled-in edgeResize function in an immediately run function and calls it with the
 * adapter's post expression and kResizeBorder as an integer.
 */
#include "shell/edge_resize_script.h"

#include "core/window_edges.h"

namespace tarrowin {

std::string edge_resize_script(std::string_view post_expr) {
    std::string script = "(function () {\n'use strict';\n";
    script += kEdgeResizeFunction;
    script += "\nedgeResize(";
    script += post_expr;
    script += ", " + std::to_string(static_cast<int>(kResizeBorder)) + ");\n})();\n";
    return script;
}

}  // namespace tarrowin
