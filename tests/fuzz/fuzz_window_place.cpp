// The window's remembered place on any settings text and any monitors: a place is read only when
// both coordinates are in range, writes back as it was read, and the on-a-monitor rule decides
// without overflowing whatever the numbers (UBSan watches the sums).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/window_place.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes give monitors (four ints each, as many as whole groups fit in the first
    // 64 bytes), the rest is the settings text.
    const std::size_t head = size < 64 ? size : 64;
    std::vector<tarrowin::ScreenRect> monitors(head / sizeof(tarrowin::ScreenRect));
    if (!monitors.empty()) std::memcpy(monitors.data(), data, monitors.size() * sizeof(tarrowin::ScreenRect));
    for (auto& m : monitors) {  // real monitors have no negative size
        m.width = m.width < 0 ? -(m.width + 1) : m.width;
        m.height = m.height < 0 ? -(m.height + 1) : m.height;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + head, size - head);

    auto file = tarrowin::SettingsFile::parse(text);
    const auto place = tarrowin::read_window_place(file);
    if (!place || !*place) return 0;
    const tarrowin::ScreenPoint at = **place;
    if (std::abs(at.x) > tarrowin::kMaxCoordinate || std::abs(at.y) > tarrowin::kMaxCoordinate) std::abort();
    tarrowin::write_window_place(file, at);
    const auto again = tarrowin::read_window_place(tarrowin::SettingsFile::parse(file.text()));
    if (!again || *again != at) std::abort();
    for (const int width : {1, 500, 1'000'000'000})
        for (const double scale : {0.5, 1.0, 2.0})
            (void)tarrowin::place_is_on_a_monitor(at, width, scale, monitors);
    return 0;
}
