#include "linux/wkg_engine.h"

namespace tarrowin {
namespace {

// The web process's memory pressure handler (WebKitGTK 2.50) measures the process's memory
// footprint every poll. Above the conservative fraction of the limit it drops caches
// (fonts, glyph widths, selector queries, dead resources); above the strict fraction it also
// collects garbage, discards compiled script and hands the allocator's free pages back. The
// page's web process holds some 35 MiB of anonymous memory when first drawn and about 60 MiB
// after 200 tab switches; from there, over 1,000 more switches and 300 copies, it swung
// between 44 and 69 MiB as garbage piled up and was collected, never climbing further
// (bench/soak.mjs, figures in bench/README.md). The strict threshold sits above what the
// page keeps after a collection, so an idle overlay is left alone; the process is never killed.
constexpr guint kWebProcessMemoryLimitMiB = 100;
constexpr double kConservativeFraction = 0.5;  // 50 MiB
constexpr double kStrictFraction = 0.6;        // 60 MiB
constexpr double kPollSeconds = 5;             // the default, 30 s, lets a busy minute pile up

}  // namespace

WebKitWebContext* new_single_document_context(WebKitWebsiteDataManager* manager) {
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMiB);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, kConservativeFraction);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, kStrictFraction);
    webkit_memory_pressure_settings_set_poll_interval(pressure, kPollSeconds);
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

}  // namespace tarrowin
