// What a player sees when the program fails or crashes: the box, and the log beside it, produced
// by the real fatal report and crash steps on an in-memory platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "core/log.h"
#include "core/messages.h"
#include "diag/diagnostics.h"
#include "memory_platform.h"

using namespace tarrowin;
using tarrowin::test_support::MemoryPlatform;

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of `text` between `from` and the next empty line.
std::vector<std::string> paragraph(const std::string& text, std::string_view from) {
    std::vector<std::string> lines;
    const auto at = text.find(from);
    if (at == std::string::npos) return lines;
    std::istringstream in(text.substr(at));
    for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
    return lines;
}

}  // namespace

// report_fatal ends the process: it runs in a forked child, whose platform writes the box it
// showed and the log it kept to a file the test then reads.
TEST(FatalBoxDeathTest, TheBoxNamesTheFailureTheLogAndHowToCopyIt) {
    struct Case {
        const char* name;
        bool runtime_found;
        bool log_writable;
    } cases[] = {{"runtime found", true, true},
                 {"runtime missing", false, true},
                 {"no place for the log", true, false}};
    for (const auto& c : cases) {
        const std::string record = testing::TempDir() + "fatal_box.txt";
        std::remove(record.c_str());
        EXPECT_EXIT(
            {
                static MemoryPlatform p;
                p.exe = "/opt/t/tarrowin";
                if (c.log_writable) p.writable = {"/opt/t"};
                p.runtime_found = c.runtime_found;
                p.box_record = record;
                set_platform(p);
                report_fatal("src/x.cpp:1:2\nboom");
            },
            testing::ExitedWithCode(1), "")
            << c.name;
        const std::string seen = read_all(record);
        const std::string box = seen.substr(0, seen.find("\n----\n"));
        const std::string log = seen.substr(box.size());
        EXPECT_TRUE(box.starts_with(std::string(kFatalCaption) + "\n")) << c.name;
        // The failure itself stands whole in a paragraph of its own.
        EXPECT_EQ(paragraph(box, "src/x.cpp"), (std::vector<std::string>{"src/x.cpp:1:2", "boom"})) << c.name;
        EXPECT_NE(box.find(kCopyHint), std::string::npos) << c.name;
        // Where to find the details: the log that was really written, or nothing.
        if (c.log_writable) {
            EXPECT_TRUE(box.ends_with("\n/opt/t/启动日志.txt")) << c.name;
            EXPECT_NE(log.find(std::string(kFatalLogBanner) + "\n"), std::string::npos) << c.name;
            EXPECT_NE(log.find("  src/x.cpp:1:2\nboom\n"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(box.find("/opt/t"), std::string::npos) << c.name;
            EXPECT_TRUE(log.empty() || log == "\n----\n") << c.name;
        }
        // Without the web runtime the box first says what is missing and how to install it.
        const bool install_first = box.find("WebView2 Evergreen Standalone Installer") < box.find("boom");
        EXPECT_EQ(install_first, !c.runtime_found) << c.name;
    }
}

TEST(CrashBox, TheCodeLineIsTheSameInTheBoxAndTheLog) {
    struct Case {
        std::uint32_t code;
        const char* line;
    } cases[] = {{11, "原生崩溃，异常码 0x0000000B"},           // SIGSEGV on Linux
                 {0xC0000005u, "原生崩溃，异常码 0xC0000005"},  // an access violation on Windows
                 {0, "原生崩溃，异常码 0x00000000"}};
    for (const auto& c : cases) {
        MemoryPlatform p;
        p.exe = "/opt/t/tarrowin";
        p.writable = {"/opt/t"};
        set_platform(p);
        const std::string box = log_crash(c.code);
        EXPECT_EQ(paragraph(box, "原生崩溃"), std::vector<std::string>{c.line});
        EXPECT_NE(box.find(kCopyHint), std::string::npos);
        EXPECT_TRUE(box.ends_with("\n/opt/t/启动日志.txt"));
        const std::string& log = p.files["/opt/t/启动日志.txt"];
        EXPECT_NE(log.find(std::string(kCrashLogBanner) + "\n"), std::string::npos);
        EXPECT_TRUE(log.ends_with("  " + std::string(c.line) + "\n")) << log;
    }
}

TEST(InternalError, TheReportStartsWithWhereItHappened) {
    EXPECT_EQ(internal_error_message("src/a.cpp", 12, 5, "bad"), "src/a.cpp:12:5\nbad");
}

// Run straight from the zip, the loader is not beside the program: the box asks for the whole zip
// to be extracted, and still gives the system's own error after its intro.
TEST(FatalBox, AMissingLoaderAsksForTheWholeZipToBeExtractedFirst) {
    const std::string text = fatal_box_text(FatalIntro::files_missing, "m", std::nullopt);
    EXPECT_NE(text.find("WebView2Loader.dll"), std::string::npos) << text;
    EXPECT_NE(text.find("全部文件解压"), std::string::npos) << text;
    EXPECT_NE(text.find("下面这行是系统报的原始错误：\n\nm\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("WebView2 Evergreen"), std::string::npos) << "not the missing-runtime advice";
    const std::string line = runtime_disagreement_line("未找到", "找到 131.0.2903.86");
    EXPECT_NE(line.find("未找到"), std::string::npos);
    EXPECT_NE(line.find("131.0.2903.86"), std::string::npos);
}

// The platform calls' errors as the page or the log reads them: the system's own words (or the
// call and its error code) are carried through whole, and each kind without them has words of its
// own, so that no two failures read alike.
TEST(PlatformErrors, TheSystemsWordsAreCarriedAndEachKindReadsDifferently) {
    using CK = ClipboardError::Kind;
    const std::pair<std::string, std::vector<std::string>> carried[] = {
        {clipboard_check_error_text({CK::system, 0, "EmptyClipboard", "拒绝访问。 (0x00000005)"}),
         {"EmptyClipboard", "拒绝访问。 (0x00000005)"}},
        {clipboard_error_text({.kind = CK::format_refused, .format = 49161}), {"49161"}},
        {window_error_text({.kind = WindowError::Kind::size_out_of_range, .width = 40000, .height = 0.5}),
         {"40000", "0.5"}},
        {window_error_text({WindowError::Kind::system, 0, 0, "SetWindowPos", 1400}),
         {"SetWindowPos", "1400"}},
        {link_error_text({LinkError::Kind::launch_failed, -7}), {"-7"}},
        {save_dialog_error_text(
             {SaveDialogError::Kind::system, "IFileSaveDialog::Show", "失败 (0x80004005)"}),
         {"IFileSaveDialog::Show", "失败 (0x80004005)"}},
        {file_write_error_text({FileWriteError::Kind::system, "No space left on device"}),
         {"No space left on device"}},
        {file_read_error_text({FileReadError::Kind::too_large, 65536, {}}), {"65536"}},
        {file_read_error_text({FileReadError::Kind::missing, 0, "No such file or directory"}),
         {"No such file or directory"}},
        {hotkey_grab_error_text(
             {HotkeyGrabError::Kind::taken, "BadAccess (attempt to access private resource denied)"}),
         {"BadAccess (attempt to access private resource denied)"}},
        {hotkey_grab_error_text({HotkeyGrabError::Kind::x_error, "BadValue"}), {"BadValue"}},
        {hotkey_grab_error_text({HotkeyGrabError::Kind::system, "热键已被注册。 (0x00000581)"}),
         {"热键已被注册。 (0x00000581)"}},
    };
    for (const auto& [text, parts] : carried)
        for (const std::string& part : parts)
            EXPECT_NE(text.find(part), std::string::npos) << text << " lacks " << part;

    const std::string fixed[] = {
        clipboard_error_text({.kind = CK::busy}),
        clipboard_error_text({.kind = CK::alloc_failed, .format = 13}),
        clipboard_error_text({.kind = CK::lock_failed, .format = 13}),
        link_error_text({LinkError::Kind::scheme_refused, 0}),
        save_dialog_error_text({.kind = SaveDialogError::Kind::already_open}),
        file_write_error_text({FileWriteError::Kind::not_regular, "ignored"}),
        hotkey_grab_error_text({.kind = HotkeyGrabError::Kind::not_on_layout}),
    };
    std::set<std::string> distinct;
    for (const std::string& text : fixed) {
        EXPECT_FALSE(text.empty());
        distinct.insert(text);
    }
    EXPECT_EQ(distinct.size(), std::size(fixed)) << "two kinds read alike";
    // Words a kind fixes are its own: what the system passed along for it is not shown.
    EXPECT_EQ(file_write_error_text({FileWriteError::Kind::not_regular, "ignored"}).find("ignored"),
              std::string::npos);
    // The page's copy gets advice to try again; the self-check's own reading states a finding.
    const std::string busy_copy = clipboard_error_text({.kind = CK::busy});
    const std::string busy_check = clipboard_check_error_text({.kind = CK::busy});
    EXPECT_NE(busy_copy, busy_check);
    EXPECT_TRUE(busy_copy.starts_with(busy_check)) << busy_copy << " / " << busy_check;
}
