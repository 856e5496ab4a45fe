#include "linux/gtk_file_dialogs.h"

#include <memory>

#include "core/messages.h"
#include "core/product.h"
#include "linux/glib_ptr.h"

namespace tarrowin {
namespace {

// Modal to the overlay, above it (being transient for a keep-above window does not lift a
// dialog above it under every window manager), centred on it, with no taskbar entry.
void present_over(GtkWidget* dialog, GtkWindow* parent) {
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
}

// "name.ext" offers "*.ext" first and every file second.
void add_filters(GtkFileChooser* chooser, const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return;
    const std::string pattern = "*" + name.substr(dot);
    GtkFileFilter* own = gtk_file_filter_new();
    gtk_file_filter_set_name(own, pattern.c_str());
    gtk_file_filter_add_pattern(own, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, own);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, std::string(kAllFilesFilter).c_str());
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
}

}  // namespace

SaveChoice run_save_dialog(GtkWindow* parent, const SaveDialogRequest& request) {
    // The dialog's own loop keeps answering the page (see on_message in wkg_shell.cpp), so a
    // second call can arrive while the first dialog is open.
    static bool open = false;
    if (open) return std::unexpected(SaveDialogError{.kind = SaveDialogError::Kind::already_open});
    open = true;
    const std::unique_ptr<bool, void (*)(bool*)> reopen(&open, [](bool* b) { *b = false; });

    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, std::string(kButtonCancel).c_str(),
        GTK_RESPONSE_CANCEL, std::string(kButtonSave).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    gtk_file_chooser_set_current_folder(chooser, documents ? documents : g_get_home_dir());
    add_filters(chooser, request.suggested_name);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    present_over(dialog, parent);

    // Held across the run: destroying the overlay destroys the dialog with it, and the run then
    // answers GTK_RESPONSE_NONE.
    g_object_ref(dialog);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    GFreePtr<char> path(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr);
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    if (!path) return std::optional<std::string>();
    return std::optional<std::string>(path.get());
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        std::string(kOpenDialogTitle).c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN,
        std::string(kButtonCancel).c_str(), GTK_RESPONSE_CANCEL, std::string(kButtonOpen).c_str(),
        GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, webkit_file_chooser_request_get_select_multiple(request));
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
        gtk_file_chooser_set_filter(chooser, filter);
    present_over(dialog, parent);

    // The page learns the answer only through the request, answered exactly once: files, or a
    // cancel when the box is closed any other way (Escape, or destroyed with the overlay).
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
            auto* req = static_cast<WebKitFileChooserRequest*>(data);
            GSList* files = response == GTK_RESPONSE_ACCEPT
                                ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d))
                                : nullptr;
            if (files) {
                std::unique_ptr<const char*[]> names(new const char*[g_slist_length(files) + 1]);
                std::size_t n = 0;
                for (GSList* f = files; f; f = f->next) names[n++] = static_cast<const char*>(f->data);
                names[n] = nullptr;
                webkit_file_chooser_request_select_files(req, names.get());
                g_slist_free_full(files, g_free);
            } else {
                webkit_file_chooser_request_cancel(req);
            }
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        g_object_ref(request), +[](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags{});
    gtk_widget_show(dialog);
    return TRUE;
}

}  // namespace tarrowin
