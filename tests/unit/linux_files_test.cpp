// The Linux platform's whole-file reads and atomic replacement, on a real file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "core/messages.h"
#include "linux/linux_platform.h"

using namespace tarrowin;
namespace fs = std::filesystem;

namespace {

// Each test gets its own folder under /tmp from mkdtemp, removed with everything in it afterwards;
// names() lists what is left in it, so a test can check that no temporary file remains.
class LinuxFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/tarrowin-files-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir;
    LinuxPlatform p;
};

}  // namespace

// A new file is created with mode 0644 here, and an existing file keeps its mode (0600 after the
// chmod). After two replacements settings.ini is the only entry in the folder.
TEST_F(LinuxFiles, ReplaceWritesWholeFilesKeepsTheModeAndLeavesNothingBehind) {
    const std::string path = dir / "settings.ini";
    ASSERT_TRUE(p.replace_file(path, "first\n").has_value());
    EXPECT_EQ(p.read_small_file(path, 100).value(), "first\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));

    fs::permissions(path, fs::perms(0600));
    ASSERT_TRUE(p.replace_file(path, "second").has_value());
    EXPECT_EQ(p.read_small_file(path, 100).value(), "second");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});

    // A folder that is not there: an error, and no file.
    const auto missing = p.replace_file(dir / "no" / "settings.ini", "x");
    ASSERT_FALSE(missing.has_value());
    // For a missing folder the error text is the system's own words.
    EXPECT_EQ(file_write_error_text(missing.error()), "No such file or directory");
    // A folder in the file's place is never replaced.
    fs::create_directory(dir / "taken");
    const auto taken = p.replace_file(dir / "taken", "x");
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(file_write_error_text(taken.error()), "不是普通文件");
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    // The folder and settings.ini are the only entries, so the refused replacement left no file
    // behind.
    EXPECT_EQ(names().size(), 2u);
}

// The size limit is inclusive: 101 bytes is too large for a limit of 100 but is read whole with a
// limit of 101. A folder is refused as not regular.
TEST_F(LinuxFiles, ReadTellsAMissingFileFromOneThatCannotBeRead) {
    const auto missing = p.read_small_file(dir / "none", 100);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().missing());

    std::ofstream(dir / "big") << std::string(101, 'x');
    const auto big = p.read_small_file(dir / "big", 100);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().kind, FileReadError::Kind::too_large);
    EXPECT_EQ(file_read_error_text(big.error()), "文件过大（超过 100 字节）");
    EXPECT_EQ(p.read_small_file(dir / "big", 101).value().size(), 101u);

    const auto folder = p.read_small_file(dir, 100);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().kind, FileReadError::Kind::not_regular);
}

TEST_F(LinuxFiles, ReplacingThroughALinkReplacesItsTargetAndKeepsTheLink) {
    // A settings file kept in another folder (a dotfiles checkout), linked into place.
    fs::create_directory(dir / "dotfiles");
    std::ofstream(dir / "dotfiles" / "settings.ini") << "old\n";
    fs::create_directory(dir / "config");
    fs::create_symlink("../dotfiles/settings.ini", dir / "config" / "settings.ini");
    // The new contents reach the file the link points to, while the link itself stays a link.
    ASSERT_TRUE(p.replace_file(dir / "config" / "settings.ini", "new\n").has_value());
    EXPECT_TRUE(fs::is_symlink(dir / "config" / "settings.ini"));
    EXPECT_EQ(p.read_small_file(dir / "dotfiles" / "settings.ini", 100).value(), "new\n");
    // Nothing left behind in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "config"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator()), 1);
}

// A new file's mode is 0666 less the umask, so 022 gives 0644 and 077 gives 0600. The old umask is
// restored before any assertion can end the test early. Folders made by make_folders get 0700, and
// calling it on folders that already exist still succeeds.
TEST_F(LinuxFiles, NewFilesAndFoldersFollowTheUmaskAndFoldersAreTheUsersAlone) {
    for (const auto& [mask, mode] :
         {std::pair{mode_t{022}, fs::perms(0644)}, std::pair{mode_t{077}, fs::perms(0600)}}) {
        const mode_t was = ::umask(mask);
        const fs::path path = dir / ("new-" + std::to_string(mask));
        const auto written = p.replace_file(path, "x");
        ::umask(was);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(fs::status(path).permissions(), mode) << std::oct << mask;
    }
    ASSERT_TRUE(p.make_folders(dir / "a" / "b"));
    EXPECT_EQ(fs::status(dir / "a").permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(dir / "a" / "b").permissions(), fs::perms(0700));
    EXPECT_TRUE(p.make_folders(dir / "a" / "b"));  // there already
}

// Opening a FIFO for reading waits for a writer, so the read runs on its own thread with a
// five-second limit. If it is still stuck, opening the FIFO for writing releases it; otherwise the
// future's destructor would wait on the blocked thread and the test would never end.
TEST_F(LinuxFiles, AFifoInTheFilesPlaceIsRefusedWithoutWaitingForAWriter) {
    const fs::path fifo = dir / "settings.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return p.read_small_file(fifo, 100); });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::ofstream unblock(fifo);  // lets the stuck open go on, so the test can end
        FAIL() << "the read waited for a writer";
    }
    const auto got = read.get();
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind, FileReadError::Kind::not_regular);
}

TEST(LinuxSettingsFolder, FollowsTheXdgRules) {
    LinuxPlatform p;
    // HOME and XDG_CONFIG_HOME are saved first and restored at the end, so later tests see the
    // environment they started with.
    const std::string old_config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // An absolute XDG_CONFIG_HOME is used as is, with tarrowin appended; otherwise HOME/.config is
    // the base.
    EXPECT_EQ(p.settings_folder(), "/cfg/tarrowin");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG base directory rules say
    EXPECT_EQ(p.settings_folder(), "/home/u/.config/tarrowin");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(p.settings_folder(), "/home/u/.config/tarrowin");
    ::setenv("HOME", old_home.c_str(), 1);
    if (!old_config.empty()) ::setenv("XDG_CONFIG_HOME", old_config.c_str(), 1);
}
