// The settings file: reading a hand-edited file, writing values back without losing its other
// lines, and where it lives.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "memory_platform.h"

using namespace tarrowin;
using tarrowin::test_support::MemoryPlatform;

TEST(SettingsFile, ReadsSectionsKeysAndReportsWhatItCannotRead) {
    // The input covers a leading BOM, CRLF line ends, a '#' comment, padded keys, values and
    // section names, keys before any section (read under section ""), and a repeated key.
    const auto s = SettingsFile::parse(
        "\xEF\xBB\xBF"
        "top = 1\r\n"
        "# comment = not a key\n"
        "[window]\n"
        "  x =  12  \n"
        "y=-40\n"
        "just words\n"
        "= no key\n"
        "[ hotkeys ]\n"
        "hide = Ctrl+Alt+H\n"
        "x = 5\n"
        "hide = Ctrl+Alt+J");  // the last one given wins; no final line break
    EXPECT_EQ(s.get("", "top"), "1");
    EXPECT_EQ(s.get("", "# comment"), std::nullopt);
    EXPECT_EQ(s.get("window", "x"), "12");
    EXPECT_EQ(s.get("window", "y"), "-40");
    EXPECT_EQ(s.get("hotkeys", "x"), "5");
    // The later hide wins, and keys stay apart per section: x is 12 in window and 5 in hotkeys.
    EXPECT_EQ(s.get("hotkeys", "hide"), "Ctrl+Alt+J");
    EXPECT_EQ(s.get("window", "hide"), std::nullopt);
    // Lines are counted with the BOM line as 1; 'just words' has no '=' and '= no key' has an
    // empty key, so both are reported by line number and skipped.
    ASSERT_EQ(s.problems().size(), 2u);
    EXPECT_EQ(s.problems()[0], "第 6 行无法识别：just words");
    EXPECT_EQ(s.problems()[1], "第 7 行无法识别：= no key");
}

TEST(SettingsFile, SetKeepsEveryOtherLineAndPutsNewKeysInTheirSection) {
    const std::string hand_written =
        "; written by hand\n"
        "[window]\n"
        "x = 1   \n"
        "# keep me\n"
        "\n"
        "[other]\n"
        "future = yes\n";
    auto s = SettingsFile::parse(hand_written);
    // set rewrites an existing line and drops its old padding; a new key goes after its section's
    // last key, a global key before the first section, and a new section at the end after a blank
    // line.
    s.set("window", "x", "300");
    // A line break inside a value becomes a space.
    s.set("window", "y", "40\nevil = 1");  // a value never becomes two lines
    s.set("hotkeys", "hide", "Ctrl+Alt+H");
    s.set("", "format", "1");
    EXPECT_EQ(s.text(),
              "; written by hand\n"
              "format = 1\n"
              "[window]\n"
              "x = 300\n"
              "y = 40 evil = 1\n"
              "# keep me\n"
              "\n"
              "[other]\n"
              "future = yes\n"
              "\n"
              "[hotkeys]\n"
              "hide = Ctrl+Alt+H\n");
    // What was written reads back the same.
    const auto again = SettingsFile::parse(s.text());
    EXPECT_EQ(again.get("window", "y"), "40 evil = 1");
    EXPECT_EQ(again.get("other", "future"), "yes");
    // Reading back finds no problems, so ';' lines also count as comments.
    EXPECT_TRUE(again.problems().empty());

    auto empty = SettingsFile::parse("");
    empty.set("window", "x", "7");
    // An empty file gets no blank line before its first section.
    EXPECT_EQ(empty.text(), "[window]\nx = 7\n");
    empty.erase("window", "x");
    EXPECT_EQ(empty.get("window", "x"), std::nullopt);
}

TEST(SettingsStore, LoadsSavesAndNeverFailsAStart) {
    MemoryPlatform p;
    p.settings = "/home/u/.config/tarrowin";
    p.temp = "/tmp";
    // writable names the folders where new folders may be created.
    p.writable = {"/home/u/.config", "/tmp"};
    const std::string path = "/home/u/.config/tarrowin/settings.ini";
    const std::string log = "/tmp/启动日志.txt";

    EXPECT_EQ(load_settings(p).text(), "");  // no file yet: nothing logged
    EXPECT_FALSE(p.files.contains(log));

    auto s = load_settings(p);
    s.set("window", "x", "10");
    ASSERT_TRUE(save_settings(p, s).has_value());
    EXPECT_EQ(p.files.at(path), "[window]\nx = 10\n");
    EXPECT_EQ(load_settings(p).get("window", "x"), "10");

    // An unrecognised line leaves the other keys usable and is logged with the path and its line
    // number.
    p.files[path] = "[window]\nx = 10\ngarbage\n";
    EXPECT_EQ(load_settings(p).get("window", "x"), "10");
    EXPECT_NE(p.files[log].find("设置文件 " + path + " 第 3 行无法识别：garbage（已忽略）"),
              std::string::npos);

    // A file above kSettingsSizeLimit is ignored, defaults are used, and the reason is logged.
    p.files[path] = std::string(kSettingsSizeLimit + 1, 'x');
    EXPECT_EQ(load_settings(p).text(), "");
    EXPECT_NE(
        p.files[log].find("设置文件无法读取，使用默认设置：" + path + "（文件过大（超过 65536 字节））"),
        std::string::npos);

    p.writable = {"/tmp"};  // the config folder cannot be made
    p.files.erase(path);
    const auto saved = save_settings(p, s);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "无法创建文件夹 /home/u/.config/tarrowin");

    // With no settings folder, saving fails and loading gives an empty file.
    p.settings.reset();
    EXPECT_FALSE(save_settings(p, s).has_value());
    EXPECT_EQ(load_settings(p).text(), "");
}
