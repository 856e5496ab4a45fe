/*
 * Maps a press position to the resize edge it grabs, and turns the page's short edge names into
 * WindowEdge values.
 */
#include "core/window_edges.h"

#include <array>
#include <utility>

namespace tarrowin {

std::optional<WindowEdge> edge_at(double x, double y, double width, double height) {
    // The far sides are inclusive. For example, in a window 400 wide, x from 395 up counts as east
    // because 395 >= 400 - 5.
    const bool w = x < kResizeBorder, e = x >= width - kResizeBorder, n = y < kResizeBorder,
               s = y >= height - kResizeBorder;
    // Corners are tested before sides, so a press inside two borders at once, such as (2, 2),
    // grabs north_west rather than north.
    if (n && w) return WindowEdge::north_west;
    if (n && e) return WindowEdge::north_east;
    if (s && w) return WindowEdge::south_west;
    if (s && e) return WindowEdge::south_east;
    if (n) return WindowEdge::north;
    if (s) return WindowEdge::south;
    if (w) return WindowEdge::west;
    if (e) return WindowEdge::east;
    return std::nullopt;
}

std::optional<WindowEdge> parse_window_edge(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, WindowEdge>, 8> kNames{{
        {"n", WindowEdge::north},
        {"s", WindowEdge::south},
        {"e", WindowEdge::east},
        {"w", WindowEdge::west},
        {"ne", WindowEdge::north_east},
        {"nw", WindowEdge::north_west},
        {"se", WindowEdge::south_east},
        {"sw", WindowEdge::south_west},
    }};
    // The eight names are scanned in order and must match exactly, so "N", " n" or an empty name
    // give nothing.
    for (const auto& [n, edge] : kNames)
        if (n == name) return edge;
    return std::nullopt;
}

}  // namespace tarrowin
