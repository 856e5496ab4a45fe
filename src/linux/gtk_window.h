// The main window and its web view on GTK 3 + WebKitGTK 4.1.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "core/bridge.h"
#include "core/self_check.h"

namespace tarrowin {

// Both null once the window has been destroyed (the loop may still run a while).
struct MainWindow {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    GdkEvent* last_press = nullptr;  // kept for begin_move_drag
};

// Starts resizing the window by `edge` from its last button press (GTK resizes only from one).
void begin_resize_drag(MainWindow& w, WindowEdge edge);

// The commands and the window facts, acting on the main window; also the self-check's host half
// (gtk_self_check.cpp).
class GtkCommandHost final : public WindowHost, public SelfCheckHost {
public:
    explicit GtkCommandHost(MainWindow& w) : w_(w) {}
    ClipboardResult copy_to_clipboard(const std::string& value) override;
    void close_window() override;
    WindowResult resize_window(double width, double height) override;
    std::expected<void, LinkError> open_url(const std::string& url) override;
    WindowResult set_always_on_top(bool flag) override;
    bool is_portable() override;
    SaveChoice choose_save_path(const SaveDialogRequest& request) override;
    std::expected<void, FileWriteError> replace_file(const std::string& path,
                                                     std::string_view bytes) override;
    std::optional<MonitorFacts> monitor() override;
    void begin_drag() override;
    void begin_resize(WindowEdge edge) override;
    SelfCheckHost* self_check_host() override { return this; }
    EngineCheckFacts engine() override;
    std::expected<ClipboardContents, ClipboardError> read_clipboard() override;
    ClipboardResult clear_clipboard() override;
    std::optional<WindowCheckFacts> window() override;
    MemoryCheckFacts memory() override;

private:
    MainWindow& w_;
    // The text on the clipboard when the self-check first read it (none: empty or not text).
    bool clipboard_read_ = false;
    std::optional<std::string> clipboard_before_;
};

}  // namespace tarrowin
