// The web engine's settings for the overlay: one small document that never navigates, shown
// beside a game that wants every megabyte. WebKitGTK's defaults are a browser's.
#pragma once
#include <webkit2/webkit2.h>

namespace tarrowin {

// The memory pressure settings of the page's web process.
struct MemoryPressure {
    guint limit_mib;
    double conservative_fraction;
    double strict_fraction;
    double poll_seconds;
};
// The web process's memory pressure handler (WebKitGTK 2.50) measures the process's memory
// footprint every poll. Above the conservative fraction of the limit it drops caches
// (fonts, glyph widths, selector queries, dead resources); above the strict fraction it also
// collects garbage, discards compiled script and hands the allocator's free pages back. The
// strict threshold sits above what the page keeps after a collection (bench/soak.mjs, figures
// in bench/README.md), so an idle overlay is left alone; the process is never killed.
inline constexpr MemoryPressure kOverlayMemoryPressure{
    .limit_mib = 100,
    .conservative_fraction = 0.5,  // 50 MiB
    .strict_fraction = 0.6,        // 60 MiB
    .poll_seconds = 5,             // the default, 30 s, lets a busy minute pile up
};

// The settings above, all in force; the caller frees them.
[[nodiscard]] WebKitMemoryPressureSettings* new_overlay_memory_pressure_settings();

// A web context for one document: the document viewer's cache model, and a memory limit for
// its web process that fits an overlay. Adds its own reference to `manager`.
[[nodiscard]] WebKitWebContext* new_single_document_context(WebKitWebsiteDataManager* manager);

// A view without a back-forward cache.
void apply_single_document_settings(WebKitSettings* settings);

// For a process that will not composite through OpenGL (no GPU: the renderer choice is known
// before GTK starts), tells GTK and WebKitGTK so through their environment, which this process's
// web processes inherit. Call before GTK is initialised, while this process has one thread.
void start_engine_without_gl();

// Programs this process starts for the player (the browser for a link) get the environment as
// it was before start_engine_without_gl: its settings are this process's choice, not theirs.
void give_back_engine_environment(GAppLaunchContext* context);

}  // namespace tarrowin
