// Where the main window starts: the place the player left it, kept in the settings file's
// [window] section, when that place is still on a connected monitor. Only the position is kept;
// size, scale, pin and collapse start afresh every time. Platforms supply the monitors' and the
// window's rectangles and carry out the move; every decision is made here.
#pragma once
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/settings.h"

namespace tarrowin {

// In the platform's own screen units (logical pixels on Linux, device pixels on Windows).
struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline constexpr std::string_view kWindowSection = "window";
inline constexpr std::string_view kWindowXKey = "x";
inline constexpr std::string_view kWindowYKey = "y";

// How much of the window's top strip (the title bar the player drags it by) must lie on one
// monitor for a remembered place to be used, in logical pixels: the whole bar's height, and
// this much of its width (or the whole width of a narrower window).
inline constexpr int kGrabHeight = 30;
inline constexpr int kGrabWidth = 80;
// Coordinates further out than this are taken for a hand-edit gone wrong, not a screen.
inline constexpr int kMaxCoordinate = 1'000'000;

// The remembered place: nothing when the file has none, an error text (for the log) when it has
// one that cannot be read. Either key missing counts as none only when both are missing.
[[nodiscard]] std::expected<std::optional<ScreenPoint>, std::string> read_window_place(const SettingsFile& s);
void write_window_place(SettingsFile& s, ScreenPoint at);

// Whether a window of `width` placed at `at` can be grabbed on one of `monitors`: its top strip
// lies on that monitor, the bar's full height and at least kGrabWidth of its width. `scale`
// converts the logical grab sizes into the platform's units.
[[nodiscard]] bool place_is_on_a_monitor(ScreenPoint at, int width, double scale,
                                         std::span<const ScreenRect> monitors);

// At start: the remembered place if the window can be grabbed there, else nothing (the platform
// places it as it always has). A bad value or a place off every monitor is logged, never fatal.
[[nodiscard]] std::optional<ScreenPoint> remembered_window_place(Platform& p, int width, double scale,
                                                                 std::span<const ScreenRect> monitors);

// After a move and at close: stores the place in the settings file (re-read first, so whatever
// else it holds is kept), unless it holds that place already. A failure is logged.
void remember_window_place(Platform& p, ScreenPoint at);

}  // namespace tarrowin
