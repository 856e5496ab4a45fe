/*
 * Reads and writes the window's remembered screen position in the settings file's window section,
 * and decides at start whether that position can still be used. read_window_place parses both keys
 * through coordinate. remembered_window_place adds the monitor test and logs why a place is
 * dropped. remember_window_place re-reads the file, skips an unchanged place, and saves through
 * write_window_place.
 */
#include "core/window_place.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/log.h"
#include "core/messages.h"

namespace tarrowin {
namespace {

// The whole text must be one decimal int within ±kMaxCoordinate. from_chars skips no blanks and
// stops at the first non-digit, so "12px" or " 12" are rejected as invalid. An absent or empty key
// is reported as missing, named as "[window] x".
std::expected<int, std::string> coordinate(const SettingsFile& s, std::string_view key) {
    const auto text = s.get(kWindowSection, key);
    const std::string shown = "[" + std::string(kWindowSection) + "] " + std::string(key);
    if (!text || text->empty()) return std::unexpected(coordinate_missing(shown));
    int v = 0;
    const char* end = text->data() + text->size();
    const auto [at, ec] = std::from_chars(text->data(), end, v);
    if (ec != std::errc() || at != end || v < -kMaxCoordinate || v > kMaxCoordinate)
        return std::unexpected(coordinate_invalid(shown, *text));
    return v;
}

// A scale that is not finite, or is zero or below, counts as 1. For example, 30 at scale 1.5 gives
// 45.
int scaled(int logical, double scale) {
    return static_cast<int>(std::lround(logical * (std::isfinite(scale) && scale > 0 ? scale : 1.0)));
}

}  // namespace

std::expected<std::optional<ScreenPoint>, std::string> read_window_place(const SettingsFile& s) {
    // Only both keys absent means no place is stored. With one key present, the other is reported
    // missing. x is checked first, so when both keys are bad only x's error is returned.
    if (!s.get(kWindowSection, kWindowXKey) && !s.get(kWindowSection, kWindowYKey)) return std::nullopt;
    const auto x = coordinate(s, kWindowXKey);
    if (!x) return std::unexpected(x.error());
    const auto y = coordinate(s, kWindowYKey);
    if (!y) return std::unexpected(y.error());
    return ScreenPoint{*x, *y};
}

void write_window_place(SettingsFile& s, ScreenPoint at) {
    s.set(kWindowSection, kWindowXKey, std::to_string(at.x));
    s.set(kWindowSection, kWindowYKey, std::to_string(at.y));
}

bool place_is_on_a_monitor(ScreenPoint at, int width, double scale, std::span<const ScreenRect> monitors) {
    const long long grab_height = scaled(kGrabHeight, scale);
    // A window narrower than the grab width needs its whole width on the monitor. For example,
    // width 60 at scale 1 gives 60, not 80.
    const long long grab_width = std::min<long long>(scaled(kGrabWidth, scale), std::max(width, 1));
    // A monitor qualifies when the strip's top and bottom lie within it and the window's span
    // overlaps it by at least grab_width. For example, a window 400 wide at x 1880 on a 1920-wide
    // monitor at 0 overlaps it by 40 < 80 and is rejected. An empty list gives false.
    return std::ranges::any_of(monitors, [&](const ScreenRect& m) {
        // 64-bit sums: a hand-edited coordinate near the limit must not overflow.
        const long long left = std::max<long long>(at.x, m.x);
        const long long right =
            std::min<long long>(static_cast<long long>(at.x) + width, static_cast<long long>(m.x) + m.width);
        return at.y >= m.y &&
               static_cast<long long>(at.y) + grab_height <= static_cast<long long>(m.y) + m.height &&
               right - left >= grab_width;
    });
}

std::optional<ScreenPoint> remembered_window_place(Platform& p, const SettingsFile& settings, int width,
                                                   double scale, std::span<const ScreenRect> monitors) {
    const auto place = read_window_place(settings);
    if (!place) {
        append_log_line(p, place_not_restored_line(place.error()));
        return std::nullopt;
    }
    const auto& at = *place;
    // A file with no place gives nothing without a log line, unlike an unreadable value.
    if (!at) return std::nullopt;
    if (!place_is_on_a_monitor(*at, width, scale, monitors)) {
        append_log_line(p, place_off_screen_line(at->x, at->y));
        return std::nullopt;
    }
    return at;
}

void remember_window_place(Platform& p, ScreenPoint at) {
    const auto path = settings_path(p);
    if (!path) return;
    // Read without load_settings: its lines about a hand-edited file were logged at start, and a
    // file that exists but cannot be read is left alone rather than replaced by the window's keys.
    SettingsFile s;
    // A missing file counts as an empty settings file, so the saved file holds only the window
    // keys. Any other read failure is logged and nothing is written.
    if (auto text = p.read_small_file(*path, kSettingsSizeLimit)) {
        s = SettingsFile::parse(*text);
    } else if (!text.error().missing()) {
        append_log_line(p, place_unreadable_line(*path, file_read_error_text(text.error())));
        return;
    }
    // A stored place that cannot be read does not match, so it is overwritten.
    if (const auto stored = read_window_place(s); stored && *stored == at) return;
    write_window_place(s, at);
    if (auto saved = save_settings(p, s); !saved) append_log_line(p, place_not_saved_line(saved.error()));
}

}  // namespace tarrowin
