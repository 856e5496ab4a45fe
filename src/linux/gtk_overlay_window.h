// The main window as the hotkeys change it: hidden and shown again in place, and letting the
// mouse through (an empty input shape) while it stays visible and on top.
#pragma once
#include "core/hotkeys.h"
#include "linux/gtk_window.h"

namespace tarrowin {

class GtkOverlayWindow final : public OverlayWindow {
public:
    explicit GtkOverlayWindow(MainWindow& w) : w_(w) {}
    void toggle_visible() override;
    void set_click_through(bool on) override;

private:
    MainWindow& w_;
    int x_ = 0, y_ = 0;  // where the window was when it was hidden
};

}  // namespace tarrowin
