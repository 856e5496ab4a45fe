// WebKitGTK does not implement "-webkit-app-region"; this script finds the page's drag and
// no-drag selectors in its own style text and asks the host to start a window move.
#pragma once
#include <string_view>

namespace tarrowin {
// Posts {"kind":"drag"} to the bridge's message handler when a drag region is pressed.
extern const std::string_view kDragRegionScript;
}  // namespace tarrowin
