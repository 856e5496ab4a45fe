// The web engine's settings for the overlay: one small document that never navigates, shown
// beside a game that wants every megabyte. WebKitGTK's defaults are a browser's.
#pragma once
#include <webkit2/webkit2.h>

namespace tarrowin {

// A web context for one document: the document viewer's cache model, and a memory limit for
// its web process that fits an overlay. Adds its own reference to `manager`.
[[nodiscard]] WebKitWebContext* new_single_document_context(WebKitWebsiteDataManager* manager);

// A view without a back-forward cache.
void apply_single_document_settings(WebKitSettings* settings);

}  // namespace tarrowin
