// The frameless window's resize border: which edge a press near the window's border grabs.
#pragma once
#include <optional>
#include <string_view>

namespace tarrowin {

enum class WindowEdge { north, south, east, west, north_east, north_west, south_east, south_west };

// Logical pixels along each side that resize the window instead of reaching the page.
inline constexpr double kResizeBorder = 5;

// The edge a press at (x, y) in a window of `width` × `height` grabs (logical pixels from the
// window's top left), or nothing away from the border.
[[nodiscard]] std::optional<WindowEdge> edge_at(double x, double y, double width, double height);

// The edge named by the page's resize message: "n", "s", "e", "w", "ne", "nw", "se" or "sw".
[[nodiscard]] std::optional<WindowEdge> parse_window_edge(std::string_view name);

}  // namespace tarrowin
