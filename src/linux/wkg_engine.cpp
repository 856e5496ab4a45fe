#include "linux/wkg_engine.h"

#include <epoxy/egl.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace tarrowin {
WebKitMemoryPressureSettings* new_overlay_memory_pressure_settings() {
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kOverlayMemoryPressure.limit_mib);
    // Each setter refuses a value that breaks conservative < strict against the other value in
    // force at that moment (defaults 0.33 and 0.5) and keeps the old one, with only a critical
    // on stderr. So the threshold that moves away from the other goes first.
    const double conservative = kOverlayMemoryPressure.conservative_fraction;
    const double strict = kOverlayMemoryPressure.strict_fraction;
    static_assert(kOverlayMemoryPressure.conservative_fraction < kOverlayMemoryPressure.strict_fraction);
    if (strict > webkit_memory_pressure_settings_get_conservative_threshold(pressure)) {
        webkit_memory_pressure_settings_set_strict_threshold(pressure, strict);
        webkit_memory_pressure_settings_set_conservative_threshold(pressure, conservative);
    } else {
        webkit_memory_pressure_settings_set_conservative_threshold(pressure, conservative);
        webkit_memory_pressure_settings_set_strict_threshold(pressure, strict);
    }
    webkit_memory_pressure_settings_set_poll_interval(pressure, kOverlayMemoryPressure.poll_seconds);
    return pressure;
}

WebKitWebContext* new_single_document_context(WebKitWebsiteDataManager* manager) {
    WebKitMemoryPressureSettings* pressure = new_overlay_memory_pressure_settings();
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                    "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    // One document, never left: no page kept for going back, the smallest memory cache.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

void apply_single_document_settings(WebKitSettings* settings) {
    // Whether it composites through OpenGL is the renderer choice's (linux/gtk_gl_renderer.h).
    webkit_settings_set_enable_page_cache(settings, FALSE);
}

namespace {
struct EnvironmentSetting {
    const char* name;
    const char* value;
    std::optional<std::string> before{};
};
// Written once, before this process has a second thread; read by give_back_engine_environment.
std::array<EnvironmentSetting, 2> engine_environment{{
    {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
    {"GDK_GL", "disable"},
}};
bool engine_environment_set = false;

std::optional<std::string> environment_value(const char* name) {
    if (const char* v = std::getenv(name)) return v;
    return std::nullopt;
}

// WebKitGTK 2.50.6's UI process still sets up EGL inside the first webkit_web_view_load_uri,
// compositing off or not, only to describe the display to the web process: on the software
// rasteriser that is loading Mesa's driver and LLVM, some 200 ms on the way to the window
// (bench/README.md). glvnd's libEGL reads its vendor list once, at its first call: made
// here with a list that names no driver, it leaves this process with no EGL, which WebKitGTK
// takes as a display without DMA-BUF and draws the non-composited page as it does anyway. The
// variable is put back at once, so the web process, which cannot start without EGL, and
// everything else this process starts find their usual drivers. Can go once WebKitGTK leaves
// EGL alone with compositing off.
void leave_this_process_without_egl() {
    constexpr const char* kVendorList = "__EGL_VENDOR_LIBRARY_FILENAMES";
    const std::optional<std::string> before = environment_value(kVendorList);
    setenv(kVendorList, "/dev/null", 1);
    (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);  // the first call, which reads the list
    if (before) setenv(kVendorList, before->c_str(), 1);
    else unsetenv(kVendorList);
}
}  // namespace

void start_engine_without_gl() {
    // WebKitGTK 2.50 reads this when it makes a view's preferences. Without it, the view's
    // making probes the display's EGL and DMA-BUF support and the web process sets up EGL before
    // it starts the load, on the software rasteriser, even though the view's settings then turn
    // compositing off: some 70 ms of the start-up on an idle machine, more beside a busy game
    // (bench/README.md). The web process still loads the driver, later; this process not at all
    // (leave_this_process_without_egl).
    // GDK_GL: GTK 3 would load the OpenGL driver too, to pick the screen's GL visuals; the
    // overlay has no GL widget of its own.
    for (EnvironmentSetting& e : engine_environment) {
        e.before = environment_value(e.name);
        setenv(e.name, e.value, 1);
    }
    engine_environment_set = true;
    leave_this_process_without_egl();
}

void give_back_engine_environment(GAppLaunchContext* context) {
    if (!engine_environment_set) return;
    for (const EnvironmentSetting& e : engine_environment) {
        if (e.before) g_app_launch_context_setenv(context, e.name, e.before->c_str());
        else g_app_launch_context_unsetenv(context, e.name);
    }
}

}  // namespace tarrowin
