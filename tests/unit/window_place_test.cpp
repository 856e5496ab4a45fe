// The window's remembered place: reading and writing it in the settings file, whether it lies on
// a connected monitor, and the start and save paths on an in-memory platform.
#include <gtest/gtest.h>

#include <vector>

#include "core/window_place.h"
#include "memory_platform.h"

using namespace tarrowin;
using tarrowin::test_support::MemoryPlatform;

TEST(WindowPlace, ReadsBothCoordinatesOrSaysWhichValueIsBad) {
    struct Case {
        const char* file;
        std::optional<ScreenPoint> place;  // when read
        const char* error;                 // when refused
    } cases[] = {
        {"", std::nullopt, nullptr},
        {"[hotkeys]\nx = 5\ny = 6\n", std::nullopt, nullptr},  // another section's keys
        {"[window]\nx = 10\ny = -20\n", ScreenPoint{10, -20}, nullptr},
        {"[window]\nx=0\ny=0", ScreenPoint{0, 0}, nullptr},
        {"[window]\nx = 1000000\ny = -1000000\n", ScreenPoint{1'000'000, -1'000'000}, nullptr},
        {"[window]\nx = abc\ny = 3\n", std::nullopt, "[window] x = abc 不是屏幕坐标"},
        {"[window]\nx = 1.5\ny = 3\n", std::nullopt, "[window] x = 1.5 不是屏幕坐标"},
        {"[window]\nx = 12px\ny = 3\n", std::nullopt, "[window] x = 12px 不是屏幕坐标"},
        {"[window]\nx = +12\ny = 3\n", std::nullopt, "[window] x = +12 不是屏幕坐标"},
        {"[window]\nx = 3\ny = 1000001\n", std::nullopt, "[window] y = 1000001 不是屏幕坐标"},
        {"[window]\nx = 3\ny = 99999999999999999999\n", std::nullopt,
         "[window] y = 99999999999999999999 不是屏幕坐标"},
        {"[window]\nx = 3\ny =\n", std::nullopt, "[window] y 没有值"},
        {"[window]\nx = 3\n", std::nullopt, "[window] y 没有值"},
        {"[window]\ny = 3\n", std::nullopt, "[window] x 没有值"},
    };
    for (const auto& c : cases) {
        const auto got = read_window_place(SettingsFile::parse(c.file));
        if (c.error) {
            ASSERT_FALSE(got.has_value()) << c.file;
            EXPECT_EQ(got.error(), c.error) << c.file;
        } else {
            ASSERT_TRUE(got.has_value()) << c.file << got.error();
            EXPECT_EQ(*got, c.place) << c.file;
        }
    }
}

TEST(WindowPlace, WritingKeepsTheRestOfTheFileAndReadsBack) {
    auto s = SettingsFile::parse("# mine\n[hotkeys]\nhide = Ctrl+H\n[window]\nx = 1\nwidth = 900\n");
    write_window_place(s, {-1200, 35});
    EXPECT_EQ(s.text(), "# mine\n[hotkeys]\nhide = Ctrl+H\n[window]\nx = -1200\nwidth = 900\ny = 35\n");
    EXPECT_EQ(read_window_place(s).value(), (ScreenPoint{-1200, 35}));
}

TEST(WindowPlace, OnAMonitorWhenTheTitleBarCanBeGrabbedThere) {
    // A 1920 × 1080 monitor, and a second one to its right, raised by 200 px.
    const std::vector<ScreenRect> two = {{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}};
    struct Case {
        ScreenPoint at;
        int width;
        double scale;
        bool on;
    } cases[] = {
        {{100, 100}, 500, 1, true},
        {{0, 0}, 500, 1, true},
        {{1420, 1050}, 500, 1, true},   // the bar's 30 px reach the bottom edge exactly
        {{1420, 1051}, 500, 1, false},  // one pixel of the bar below the screen
        {{100, -1}, 500, 1, false},     // the bar's top above the first monitor
        {{1840, 0}, 500, 1, true},      // 80 px on the first monitor, the rest on the second
        {{1841, 1000}, 500, 1, false},  // 79 px on the first, nothing below the second's bottom (824)
        {{-420, 10}, 500, 1, true},     // 80 px left on screen
        {{-421, 10}, 500, 1, false},
        {{3120, -200}, 500, 1, true},  // 80 px on the second monitor at its top
        {{3121, -200}, 500, 1, false},
        {{2000, -201}, 500, 1, false},
        {{5000, 5000}, 500, 1, false},  // where a monitor used to be
        {{1860, 10}, 60, 1, true},      // a window narrower than the grab width: all of it
        {{1861, 1000}, 60, 1, false},
        {{1760, 1020}, 500, 2, true},  // at scale 2: 160 × 60 device pixels
        {{1761, 1020}, 500, 2, false},
        {{1760, 1021}, 500, 2, false},
        {{100, 100}, 500, 0, true},  // a scale that cannot be had counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(place_is_on_a_monitor(c.at, c.width, c.scale, two), c.on)
            << c.at.x << "," << c.at.y << " width " << c.width << " scale " << c.scale;
    EXPECT_FALSE(place_is_on_a_monitor({0, 0}, 500, 1, {})) << "no monitor at all";
    // Coordinates at the edge of what is read must not overflow the sums.
    const std::vector<ScreenRect> huge = {
        {kMaxCoordinate - 10, kMaxCoordinate - 10, 2'000'000'000, 2'000'000'000}};
    EXPECT_TRUE(place_is_on_a_monitor({kMaxCoordinate, kMaxCoordinate}, 500, 1, huge));
}

namespace {

struct Home {
    MemoryPlatform p;
    const std::string path = "/home/u/.config/tarrowin/settings.ini";
    const std::string log = "/tmp/启动日志.txt";
    Home() {
        p.settings = "/home/u/.config/tarrowin";
        p.temp = "/tmp";
        p.writable = {"/home/u/.config", "/tmp"};
    }
    std::string logged() { return p.files.contains(log) ? p.files.at(log) : ""; }
};

const std::vector<ScreenRect> kOneMonitor = {{0, 0, 1600, 1000}};

}  // namespace

TEST(WindowPlaceStore, StartsWhereItWasLeftOnlyWhenThatPlaceIsOnScreen) {
    Home h;
    EXPECT_EQ(remembered_window_place(h.p, load_settings(h.p), 500, 1, kOneMonitor), std::nullopt);
    EXPECT_EQ(h.logged(), "") << "no file: nothing to say";

    remember_window_place(h.p, {420, 260});
    EXPECT_EQ(h.p.files.at(h.path), "[window]\nx = 420\ny = 260\n");
    EXPECT_EQ(remembered_window_place(h.p, load_settings(h.p), 500, 1, kOneMonitor), (ScreenPoint{420, 260}));
    EXPECT_EQ(h.logged(), "");

    remember_window_place(h.p, {2400, 260});  // left on a monitor since unplugged
    EXPECT_EQ(remembered_window_place(h.p, load_settings(h.p), 500, 1, kOneMonitor), std::nullopt);
    EXPECT_NE(h.logged().find("窗口位置未恢复：(2400, 260) 不在任何已连接的显示器上"), std::string::npos)
        << h.logged();

    h.p.files[h.path] = "[window]\nx = left\ny = 3\n";
    EXPECT_EQ(remembered_window_place(h.p, load_settings(h.p), 500, 1, kOneMonitor), std::nullopt);
    EXPECT_NE(h.logged().find("窗口位置未恢复：设置文件中 [window] x = left 不是屏幕坐标（已忽略）"),
              std::string::npos)
        << h.logged();

    h.p.files[h.path] = std::string(kSettingsSizeLimit + 1, '[');  // unreadable: logged by load_settings
    EXPECT_EQ(remembered_window_place(h.p, load_settings(h.p), 500, 1, kOneMonitor), std::nullopt);
    EXPECT_NE(h.logged().find("设置文件无法读取，使用默认设置"), std::string::npos);
}

TEST(WindowPlaceStore, SavingKeepsOtherSettingsAndLeavesAnUnreadableFileAlone) {
    Home h;
    h.p.files[h.path] = "; mine\n[hotkeys]\nhide = Ctrl+Alt+H\n[window]\nx = bad\n";
    remember_window_place(h.p, {-300, 12});
    EXPECT_EQ(h.p.files.at(h.path), "; mine\n[hotkeys]\nhide = Ctrl+Alt+H\n[window]\nx = -300\ny = 12\n");

    // The same place again writes nothing: the folder may not even be writable any more.
    h.p.writable = {"/tmp"};
    h.p.files[h.path] += "# added by hand meanwhile\n";
    remember_window_place(h.p, {-300, 12});
    EXPECT_EQ(h.logged(), "");
    remember_window_place(h.p, {0, 12});
    EXPECT_NE(h.logged().find("窗口位置未保存：无法创建文件夹 /home/u/.config/tarrowin"), std::string::npos)
        << h.logged();
    EXPECT_NE(h.p.files.at(h.path).find("x = -300"), std::string::npos) << "a failed save changes nothing";

    h.p.writable = {"/home/u/.config", "/tmp"};
    const std::string big = std::string(kSettingsSizeLimit + 1, ';');
    h.p.files[h.path] = big;
    remember_window_place(h.p, {1, 2});
    EXPECT_EQ(h.p.files.at(h.path), big) << "a file that cannot be read is never replaced";
    EXPECT_NE(
        h.logged().find("窗口位置未保存：设置文件无法读取：" + h.path + "（文件过大（超过 65536 字节））"),
        std::string::npos)
        << h.logged();

    h.p.settings.reset();  // no settings folder at all: nothing to do, nothing to fail
    remember_window_place(h.p, {1, 2});
}
