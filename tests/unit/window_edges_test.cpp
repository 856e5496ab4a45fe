// The resize border of the frameless window: which edge a press grabs, and the edge names the
// page's edge-resize script sends.
#include <gtest/gtest.h>

#include "core/window_edges.h"

using namespace tarrowin;

TEST(WindowEdges, APressWithinFivePixelsOfASideGrabsThatSideAndCornersBoth) {
    using enum WindowEdge;
    const struct {
        double x, y;
        std::optional<WindowEdge> edge;
    } cases[] = {
        {250, 300, std::nullopt}, {5, 300, std::nullopt}, {494.9, 300, std::nullopt}, {250, 5, std::nullopt},
        {4.9, 300, west},         {0, 300, west},         {495, 300, east},           {499.5, 300, east},
        {250, 0, north},          {250, 595, south},      {0, 0, north_west},         {499, 0, north_east},
        {0, 599, south_west},     {499, 599, south_east}, {3, 596, south_west},       {-1, 300, west},
    };
    for (const auto& c : cases) EXPECT_EQ(edge_at(c.x, c.y, 500, 600), c.edge) << c.x << "," << c.y;
    // A window narrower than the two borders: west wins, as the press is on both.
    EXPECT_EQ(edge_at(4, 300, 8, 600), west);
}

TEST(WindowEdges, TheScriptsEdgeNamesAndNoOthers) {
    using enum WindowEdge;
    const std::pair<const char*, WindowEdge> names[] = {
        {"n", north},       {"s", south},       {"e", east},        {"w", west},
        {"ne", north_east}, {"nw", north_west}, {"se", south_east}, {"sw", south_west}};
    for (const auto& [name, edge] : names) EXPECT_EQ(parse_window_edge(name), edge) << name;
    for (const char* bad : {"", "N", "nn", "en", "north", "w "})
        EXPECT_EQ(parse_window_edge(bad), std::nullopt) << bad;
}
