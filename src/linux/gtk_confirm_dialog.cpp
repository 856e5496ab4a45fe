// The page's confirm() in the host's own words: the product name as title, Chinese buttons.
#include "linux/gtk_confirm_dialog.h"

#include <memory>
#include <utility>

#include "core/messages.h"
#include "core/product.h"
#include "linux/glib_ptr.h"

namespace tarrowin {

void ask_confirmation(GtkWindow* parent, const std::string& question, std::function<void(bool)> answer) {
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), TARROWIN_PRODUCT_NAME);
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(kButtonCancel).c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(kButtonOk).c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // Being transient for a keep-above window does not lift a dialog above it under every
    // window manager; without this the question could open hidden behind the overlay.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);

    // Not gtk_dialog_run: a nested loop here would hold the bridge's replies until the answer.
    // Destroyed with its parent before any answer, the page hears "no".
    struct Pending {
        std::function<void(bool)> answer;
        ~Pending() {
            if (answer) answer(false);
        }
    };
    connect_owned(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, Pending* pending) {
                      if (pending->answer)
                          std::exchange(pending->answer, nullptr)(response == GTK_RESPONSE_OK);
                      gtk_widget_destroy(GTK_WIDGET(d));
                  }),
                  std::make_unique<Pending>(std::move(answer)));
    gtk_widget_show(dialog);
}

}  // namespace tarrowin
