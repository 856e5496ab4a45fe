// A helper's box on a Wayland session that also offers X11 opens on X11, as the overlay does. A
// process of its own: GTK opens its display once per process.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gdk/gdkx.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "linux/gtk_display_backend.h"

TEST(DisplayBackend, ABoxOnAWaylandSessionWithX11TakesX11) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // A Wayland socket that takes connections and never answers: GDK trying Wayland first would
    // wait there for ever (the test's timeout ends it).
    char dir[] = "/tmp/tarrowin-wl-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/wayland-0";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(sock, 8), 0);
    ::setenv("XDG_RUNTIME_DIR", dir, 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    ::unsetenv("GDK_BACKEND");

    tarrowin::use_hosts_display_backend();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    EXPECT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default()));
    ::close(sock);
    std::filesystem::remove_all(dir);
}
