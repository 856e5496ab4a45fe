// The host's own file dialogs: where save_file writes, and which file a file input of the page
// reads. Both are modal to the overlay and kept above it, like the host's confirmation dialog.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/commands.h"

namespace tarrowin {

// GTK's save dialog, with the suggested name in its name field and the player's documents
// folder (else their home) open; asks before replacing a file. Returns when it is answered.
[[nodiscard]] SaveChoice run_save_dialog(GtkWindow* parent, const SaveDialogRequest& request);

// WebKitWebView::run-file-chooser: WebKitGTK (2.50) opens its chooser transient for the view's
// window only, which a keep-above overlay may cover; this one is kept above it.
gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer);

}  // namespace tarrowin
