// Startup log line format, size rule and header.
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/messages.h"
#include "memory_platform.h"

#include <map>
#include <set>

using namespace tarrowin;
using tarrowin::test_support::MemoryPlatform;

// Fields are zero-padded, two spaces separate the stamp from the message, and one newline ends the
// line. Newlines inside the message are kept, and an empty message still gives a line.
TEST(Log, LineFormat) {
    EXPECT_EQ(format_log_line({2026, 3, 7, 9, 5, 2}, "页面加载完成"), "2026-03-07 09:05:02  页面加载完成\n");
    EXPECT_EQ(format_log_line({2026, 12, 31, 23, 59, 59}, "a\nb"), "2026-12-31 23:59:59  a\nb\n");
    EXPECT_EQ(format_log_line({2026, 1, 1, 0, 0, 0}, ""), "2026-01-01 00:00:00  \n");
}

// A log written line by line for many runs is cut once it has passed 64 KiB: it never holds more
// than that and one line, and the line that finds it too large starts it afresh.
TEST(Log, AGrowingLogIsCutOncePast64KiB) {
    MemoryPlatform p;
    p.exe = "/opt/t/tarrowin";
    p.writable = {"/opt/t"};
    const std::string& log = p.files["/opt/t/启动日志.txt"];
    const std::string line(100, 'x');
    // For a 100-byte line this is 122 bytes: 19 for date and time, two spaces, the line and its
    // newline.
    const std::size_t stamped = format_log_line(p.local_time(), line).size();
    std::size_t most = 0, cuts = 0, before = 0;
    // The cut comes when the file is over 65536 bytes before an append. 537 lines make 65514 bytes
    // and 538 make 65636, so the 539th append empties the file and leaves 122. After that a cut
    // falls every 538 appends, three in 2000, and the largest size is 65636.
    for (int i = 0; i < 2000; ++i) {
        append_log_line(p, line);
        if (log.size() < before) {
            ++cuts;
            EXPECT_EQ(log.size(), stamped);  // only the newest line
            EXPECT_GT(before, std::size_t{64 * 1024});
        }
        most = std::max(most, log.size());
        before = log.size();
    }
    EXPECT_GE(cuts, 3u);  // 2,000 lines of 122 bytes are nearly four times 64 KiB
    EXPECT_LE(most, 64 * 1024 + stamped);
    EXPECT_GT(most, 64 * 1024);
}

TEST(Log, Header) {
    // Without an executable path the exe line reads 取不到, and without a log path the log line is
    // left out, giving three lines; the runtime line is passed through as given.
    auto lines = log_header_lines({"/opt/t/tarrowin", "WebKitGTK = 2.50.6", "/opt/t/启动日志.txt"});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "================ 程序启动 ================");
    EXPECT_EQ(lines[1], "exe = /opt/t/tarrowin");
    EXPECT_EQ(lines[2], "WebKitGTK = 2.50.6");
    EXPECT_EQ(lines[3], "日志 = /opt/t/启动日志.txt");
    auto bare = log_header_lines({std::nullopt, std::string(kRuntimeMissingLine), std::nullopt});
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[1], "exe = 取不到");
    EXPECT_EQ(bare[2], "WebView2 = 未找到（界面会画不出来）");
    EXPECT_EQ(setup_line("WebKitGTK"), "WebKitGTK setup 完成（窗口/WebView 已建）");
}

TEST(Log, RuntimeFeaturesNameTheVersionAndWhatIsMissing) {
    // An empty version is written as 取不到, and the missing interfaces follow in the order given,
    // separated by ；.
    EXPECT_EQ(runtime_features_line("WebView2", "131.0.2903.86", {}),
              "WebView2 运行时版本 131.0.2903.86，可选接口齐全");
    EXPECT_EQ(runtime_features_line("WebView2", "", {"A（a）", "B（b）"}),
              "WebView2 运行时版本 取不到，缺少可选接口：A（a）；B（b）");
}

// The first folder where the log can be appended wins: beside the executable, then a Tarrowin
// folder made inside the state folder, then temp. The in-memory platform lets a folder be made
// only inside a writable one, so a read-only state folder falls through to temp. With nothing
// writable there is no path and nothing is written.
TEST(LogPlace, BesideTheExecutableElseTheStateFolderElseTemp) {
    struct Case {
        const char* name;
        std::vector<std::string> writable;
        bool has_state;
        std::optional<std::string> want;
    } cases[] = {
        {"exe folder writable", {"/opt/t", "/home/u/.local/state", "/tmp"}, true, "/opt/t/启动日志.txt"},
        {"exe folder read-only",
         {"/home/u/.local/state", "/tmp"},
         true,
         "/home/u/.local/state/Tarrowin/启动日志.txt"},
        {"no state folder known", {"/tmp"}, false, "/tmp/启动日志.txt"},
        {"state folder read-only", {"/tmp"}, true, "/tmp/启动日志.txt"},
        {"nowhere", {}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        MemoryPlatform p;
        p.exe = "/opt/t/tarrowin";
        if (c.has_state) p.state = "/home/u/.local/state";
        p.temp = "/tmp";
        p.writable.insert(c.writable.begin(), c.writable.end());
        EXPECT_EQ(log_file_path(p), c.want) << c.name;
        append_log_line(p, "setup 完成");
        if (c.want) EXPECT_EQ(p.files[*c.want], "2026-12-16 08:30:00  setup 完成\n") << c.name;
        else EXPECT_TRUE(p.files.empty()) << c.name;
    }
}

// Either separator finds the executable's folder, and paths are joined with the first one, a
// backslash. Temp is unset here, so there are only two candidates, and an executable with no
// folder leaves just the state folder's.
TEST(LogPlace, WindowsSeparatorsAndAnExecutableWithoutAFolder) {
    MemoryPlatform p;
    p.separators = "\\/";
    p.exe = "C:\\Games\\tarrowin.exe";
    p.state = "C:\\Users\\u\\AppData\\Local";
    p.writable = {"C:\\Users\\u\\AppData\\Local"};
    EXPECT_EQ(log_candidates(p),
              (std::vector<std::string>{"C:\\Games\\启动日志.txt",
                                        "C:\\Users\\u\\AppData\\Local\\Tarrowin\\启动日志.txt"}));
    EXPECT_EQ(log_file_path(p), "C:\\Users\\u\\AppData\\Local\\Tarrowin\\启动日志.txt");
    p.exe = "tarrowin.exe";  // no folder to put a log beside
    EXPECT_EQ(log_candidates(p).size(), 1u);
}

// The limit is strict: a file of exactly 65536 bytes keeps its contents and gains the 26-byte
// line, while one of 65537 bytes is emptied first and then holds only that line.
TEST(LogPlace, AFileOverTheLimitIsEmptiedBeforeTheNextLine) {
    for (std::size_t size : {std::size_t{65536}, std::size_t{65537}}) {
        MemoryPlatform p;
        p.exe = "/opt/t/tarrowin";
        p.writable = {"/opt/t"};
        p.files["/opt/t/启动日志.txt"] = std::string(size, 'x');
        append_log_line(p, "line");
        const std::string& log = p.files["/opt/t/启动日志.txt"];
        EXPECT_EQ(log.size(), (size > 65536 ? 0 : size) + std::string("2026-12-16 08:30:00  line\n").size())
            << size;
        EXPECT_TRUE(log.ends_with("  line\n"));
    }
}
