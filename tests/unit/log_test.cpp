// Startup log line format, size rule and header.
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/notice.h"

using namespace tarrowin;

TEST(Log, LineFormat) {
    EXPECT_EQ(format_log_line({2026, 3, 7, 9, 5, 2}, "页面加载完成"), "2026-03-07 09:05:02  页面加载完成\n");
    EXPECT_EQ(format_log_line({2026, 12, 31, 23, 59, 59}, "a\nb"), "2026-12-31 23:59:59  a\nb\n");
    EXPECT_EQ(format_log_line({2026, 1, 1, 0, 0, 0}, ""), "2026-01-01 00:00:00  \n");
}

TEST(Log, SizeRule) {
    EXPECT_FALSE(log_needs_truncation(0));
    EXPECT_FALSE(log_needs_truncation(65536));
    EXPECT_TRUE(log_needs_truncation(65537));
}

TEST(Log, Header) {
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
