// Texts of the notice boxes.
#include <gtest/gtest.h>

#include "core/notice.h"

using namespace tarrowin;

// With a log path the box text ends by naming it on its own line; the message sits between blank
// lines after the one-line intro and is followed by the Ctrl+C hint.
TEST(Notice, FatalBoxWithRuntime) {
    EXPECT_EQ(
        fatal_box_text(FatalIntro::runtime_found, "src/x.cpp:1:2\nboom", std::string("/t/启动日志.txt")),
        "程序遇到了没能处理的错误。\n\nsrc/x.cpp:1:2\nboom\n\n（按 Ctrl+C "
        "可复制本框文字）\n\n详细记录已写入：\n/t/启动日志.txt");
    // Without a log path the text stops right after the Ctrl+C hint, with no trailing newlines.
    EXPECT_EQ(fatal_box_text(FatalIntro::runtime_found, "m", std::nullopt),
              "程序遇到了没能处理的错误。\n\nm\n\n（按 Ctrl+C 可复制本框文字）");
}

TEST(Notice, FatalBoxWithoutRuntimeHasTheSevenLineIntro) {
    const std::string text = fatal_box_text(FatalIntro::runtime_missing, "m", std::nullopt);
    // Cuts at the blank line before the message "m", which leaves only the intro.
    const std::string intro = text.substr(0, text.find("\n\nm\n\n"));
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        auto nl = intro.find('\n', at);
        lines.push_back(intro.substr(at, nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "这台电脑上没找到 WebView2 运行时，界面画不出来。");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "  A. 用「安装包版」装一次，它会自动装 WebView2（需联网）");
    EXPECT_EQ(lines[4], "  B. 搜 “WebView2 Evergreen Standalone Installer” 手动装");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "下面这行是系统报的原始错误：");
}

TEST(Notice, CrashTexts) {
    EXPECT_EQ(crash_code_line(0xC0000005u), "原生崩溃，异常码 0xC0000005");
    // Codes are printed as eight upper-case hex digits, zero-padded: 11 gives 0000000B.
    EXPECT_EQ(crash_code_line(0), "原生崩溃，异常码 0x00000000");
    EXPECT_EQ(crash_code_line(11), "原生崩溃，异常码 0x0000000B");
    // Unlike the fatal box, the crash box without a log path still ends with "\n\n".
    EXPECT_EQ(crash_box_text(0xC0000005u, std::nullopt),
              "程序崩溃了（不是普通报错，是底层异常）。\n\n原生崩溃，异常码 0xC0000005\n\n（按 Ctrl+C "
              "可复制本框文字）\n\n");
    EXPECT_EQ(crash_box_text(5, std::string("/l")),
              "程序崩溃了（不是普通报错，是底层异常）。\n\n原生崩溃，异常码 0x00000005\n\n（按 Ctrl+C "
              "可复制本框文字）\n\n详细记录已写入：\n/l");
    EXPECT_EQ(internal_error_message("src/a.cpp", 12, 5, "bad"), "src/a.cpp:12:5\nbad");
}

TEST(Notice, FilesMissingAsksForTheWholeZipToBeExtractedFirst) {
    const std::string text = fatal_box_text(FatalIntro::files_missing, "m", std::nullopt);
    // rfind(text, 0) == 0 is a starts-with test.
    EXPECT_EQ(text.rfind("程序的文件不全：tarrowin.exe 旁边没有 WebView2Loader.dll。\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("请先把压缩包里的全部文件解压到同一个文件夹"), std::string::npos) << text;
    EXPECT_NE(text.find("下面这行是系统报的原始错误：\n\nm\n\n（按 Ctrl+C 可复制本框文字）"),
              std::string::npos)
        << text;
    // Both results are quoted as given, and the line says the loader's result is the one used.
    EXPECT_EQ(runtime_disagreement_line("未找到", "找到 131.0.2903.86"),
              "WebView2 检查不一致：目录扫描 未找到，加载器 找到 131.0.2903.86；以加载器为准");
}
