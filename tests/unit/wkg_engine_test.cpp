// The web process's memory pressure settings, read back from the settings WebKitGTK is given.
#include <gtest/gtest.h>

#include "linux/wkg_engine.h"

using namespace tarrowin;

TEST(WkgEngine, MemoryPressureSettingsAreAllInForce) {
    // A setter that refuses its value only logs a critical and keeps the default: make that fail.
    const GLogLevelFlags was =
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    WebKitMemoryPressureSettings* s = new_overlay_memory_pressure_settings();
    EXPECT_EQ(webkit_memory_pressure_settings_get_memory_limit(s), kOverlayMemoryPressure.limit_mib);
    EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_conservative_threshold(s),
                     kOverlayMemoryPressure.conservative_fraction);
    EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_strict_threshold(s),
                     kOverlayMemoryPressure.strict_fraction);
    EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_poll_interval(s),
                     kOverlayMemoryPressure.poll_seconds);
    webkit_memory_pressure_settings_free(s);
    g_log_set_always_fatal(was);
}
