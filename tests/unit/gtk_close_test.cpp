// The close command in a real GTK window: the close is queued so that the reply goes back first,
// and the queued request must stay safe when the window is destroyed before it runs.
#include <gtest/gtest.h>

#include "linux/gtk_window.h"

using namespace tarrowin;

namespace {

class GtkClose : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display";
        // A GTK type check failing on a freed window is a critical warning: make it fail the test.
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
        w.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        // Weak pointers are cleared at dispose (which destroying does); object data goes at finalize.
        g_object_set_data_full(
            G_OBJECT(w.window), "finalized-flag", &finalized,
            +[](gpointer flag) { *static_cast<bool*>(flag) = true; });
    }
    void TearDown() override {
        if (!finalized) gtk_widget_destroy(GTK_WIDGET(w.window));
        drain();
    }
    static void drain() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    MainWindow w;
    bool finalized = false;
};

}  // namespace

TEST_F(GtkClose, TheQueuedCloseReachesTheWindowAfterTheCallReturns) {
    gtk_widget_realize(GTK_WIDGET(w.window));
    int deletes = 0;
    g_signal_connect(w.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer n) -> gboolean {
                         ++*static_cast<int*>(n);
                         return TRUE;  // keep it, so the test can count
                     }),
                     &deletes);
    GtkCommandHost host(w);
    host.close_window();
    EXPECT_EQ(deletes, 0) << "closed before the reply could go back";
    drain();
    EXPECT_EQ(deletes, 1);
}

TEST_F(GtkClose, AWindowDestroyedBeforeTheQueuedCloseRunsIsNotTouchedAfterItIsFreed) {
    gtk_widget_realize(GTK_WIDGET(w.window));
    GtkCommandHost host(w);
    host.close_window();
    gtk_widget_destroy(GTK_WIDGET(w.window));  // drops GTK's own reference to the toplevel
    EXPECT_FALSE(finalized) << "the queued close holds no reference of its own";
    drain();
    EXPECT_TRUE(finalized) << "the queued close never let its reference go";
}
