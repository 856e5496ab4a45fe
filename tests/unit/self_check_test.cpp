// The self-check: argument checking, the verdict rules, the clipboard round trip, the report and
// where it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/log.h"
#include "core/self_check.h"
#include "memory_platform.h"

using namespace tarrowin;
using nlohmann::json;
using test_support::MemoryPlatform;

namespace {

// A clipboard in memory behind both halves: the command host writes it, the probe reads it.
struct FakeHost : CommandHost, SelfCheckHost {
    // nullopt is an empty clipboard, and read_clipboard then lists no text formats.
    std::optional<std::string> clip;         // the text on the clipboard
    std::vector<std::string> other_formats;  // beside or instead of the text: HTML, an image, files
    // Each clipboard call is appended in order as "copy:<text>", "read" or "clear". The tests use
    // it to prove the clipboard was only read, or what was written first.
    std::vector<std::string> calls;
    // A default ClipboardResult is a success. Only an error stored here makes copy_to_clipboard
    // fail, and it fails before anything is stored.
    ClipboardResult write_fails;  // every copy fails with this
    std::optional<ClipboardError> read_fails;
    bool corrupt_probe = false;  // reading the probe back answers a changed text
    // Only copies whose text does not start with "Tarrowin" fail. The probe is written, but the
    // player's text cannot be put back.
    bool restore_fails = false;  // copies after the probe fail: the clipboard is busy
    // When false, self_check_host answers null, like a host that has no self-check.
    bool offer_probe = true;
    // read_clipboard passes the inverse of this as the third ClipboardContents field.
    bool no_keeper = false;  // text put back would go with this program (X11, no clipboard manager)

    // Checks run in order: record the call, then the injected failure, then the restore failure,
    // then store. A successful copy replaces the text and drops every other format.
    ClipboardResult copy_to_clipboard(const std::string& v) override {
        calls.push_back("copy:" + v);
        if (!write_fails) return write_fails;
        if (restore_fails && !v.starts_with("Tarrowin"))
            return std::unexpected(ClipboardError{.kind = ClipboardError::Kind::busy});
        clip = v;
        other_formats.clear();
        return {};
    }
    void close_window() override {}
    WindowResult resize_window(double, double) override { return {}; }
    std::expected<void, LinkError> open_url(const std::string&) override { return {}; }
    WindowResult set_always_on_top(bool) override { return {}; }
    bool is_portable() override { return false; }
    SaveChoice choose_save_path(const SaveDialogRequest&) override { return std::optional<std::string>(); }
    std::expected<void, FileWriteError> replace_file(const std::string&, std::string_view) override {
        return {};
    }
    SelfCheckHost* self_check_host() override { return offer_probe ? this : nullptr; }

    // Version text, no error, and two features that are both present, so the engine check passes.
    EngineCheckFacts engine() override { return {"TestEngine 2.50.1", "", {{"a", true}, {"b", true}}}; }
    // A read failure is reported first. A corrupted probe reads back with "?" appended and only
    // UTF8_STRING. Otherwise the text formats are listed only when there is text, followed by the
    // extra formats, so an image alone lists just image/png.
    std::expected<ClipboardContents, ClipboardError> read_clipboard() override {
        calls.emplace_back("read");
        if (read_fails) return std::unexpected(*read_fails);
        if (corrupt_probe && clip && clip->starts_with("Tarrowin"))
            return ClipboardContents{*clip + "?", {"UTF8_STRING"}};
        ClipboardContents c{clip, {}, !no_keeper};
        if (clip) c.formats = {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8"};
        c.formats.insert(c.formats.end(), other_formats.begin(), other_formats.end());
        return c;
    }
    ClipboardResult clear_clipboard() override {
        calls.emplace_back("clear");
        clip.reset();
        return {};
    }
    std::optional<WindowCheckFacts> window() override {
        WindowCheckFacts w;
        w.styles = "popup";
        w.topmost = true;
        // A 500 × 600 window fits its 1600 × 1000 monitor; the report then shows scale 100%.
        w.width = 500, w.height = 600;
        w.monitor_width = 1600, w.monitor_height = 1000;
        return w;
    }
    // 40 MiB for the program and 300 MiB over 3 engine processes, which the report prints as 40.0
    // and 300.0 MiB.
    MemoryCheckFacts memory() override { return {40u << 20, 300u << 20, 3}; }
};

// Holds every key run_self_check requires, each with the right JSON type. load_ms 420.5 appears in
// the report as 420 毫秒.
json page_args() {
    return {{"load_ms", 420.5},
            {"round_trip_ms", 3},
            {"storage_error", ""},
            {"pinned", true},
            {"user_agent", "UA/1"}};
}

// Also forgets the hotkeys other tests of this process registered (the note is process-wide).
MemoryPlatform platform_with_exe(bool exe_folder_writable) {
    note_hotkeys_registered({}, {});
    MemoryPlatform p;
    p.exe = "/opt/tarrowin/tarrowin";
    p.state = "/home/u/.local/state";
    p.temp = "/tmp";
    // The state and temp folders are always writable, and the exe's folder only on request. That
    // decides where the report lands in the test below.
    p.writable = {"/home/u/.local/state", "/tmp"};
    if (exe_folder_writable) p.writable.insert("/opt/tarrowin");
    return p;
}

}  // namespace

// Each case swaps one key for a wrong type, then removes it. Both must fail with their own message
// while calls stays empty, so the arguments are checked before the clipboard is touched.
TEST(SelfCheckCommand, MissingOrMistypedPageFactsAreRefusedBeforeAnythingRuns) {
    const std::vector<std::pair<std::string, json>> cases{
        {"load_ms", nullptr}, {"load_ms", "420"},  {"round_trip_ms", true},      {"storage_error", 0},
        {"pinned", 1},        {"pinned", nullptr}, {"user_agent", json::array()}};
    for (const auto& [key, bad] : cases) {
        FakeHost host;
        json args = page_args();
        args[key] = bad;
        const CommandReply r = dispatch_command("run_self_check", args, host);
        EXPECT_FALSE(r.ok) << key;
        EXPECT_NE(r.value.find("invalid args `" + key + "` for command `run_self_check`"), std::string::npos)
            << r.value;
        args.erase(key);
        const CommandReply missing = dispatch_command("run_self_check", args, host);
        EXPECT_EQ(missing.value, "command run_self_check missing required key " + key);
        EXPECT_TRUE(host.calls.empty()) << key << ": the clipboard was touched";
    }
    // With offer_probe off, self_check_host returns null, and the command answers a plain message
    // instead of running.
    FakeHost old;
    old.offer_probe = false;
    EXPECT_EQ(dispatch_command("run_self_check", page_args(), old).value, "这个版本的程序不支持自检");
}

TEST(SelfCheckCommand, WritesTheReportBesideTheLogAndAnswersVerdictAndPath) {
    struct Case {
        bool exe_writable;
        const char* want;
    } cases[] = {{true, "/opt/tarrowin/自检报告.txt"}, {false, "/home/u/.local/state/Tarrowin/自检报告.txt"}};
    for (const Case& c : cases) {
        MemoryPlatform p = platform_with_exe(c.exe_writable);
        FakeHost host;
        // Text is on the clipboard beforehand, so the round trip must restore it.
        host.clip = "玩家的文字";
        const CommandReply r = run_self_check(page_args(), host, &p);
        ASSERT_TRUE(r.ok) << r.value;
        const json answer = json::parse(r.value);
        EXPECT_EQ(answer["path"], c.want);
        EXPECT_EQ(answer["verdict"], "全部通过") << p.files[c.want];
        // Eight checks, matching the eight "[通过]" lines below: engine, page load, bridge,
        // clipboard, window, hotkeys, storage and memory.
        EXPECT_EQ(answer["summary"], "8 项通过，0 项警告，0 项失败");
        // The report sits in the log's folder, and the log names it.
        const std::string log = *log_file_path(p);
        EXPECT_EQ(std::string(parent_folder(p, log)), std::string(parent_folder(p, c.want)));
        EXPECT_NE(p.files[log].find("自检：全部通过（8 项通过，0 项警告，0 项失败），报告 = " +
                                    std::string(c.want)),
                  std::string::npos)
            << p.files[log];
        const std::string report = p.files[c.want];
        std::size_t at = 0;
        // Each expected piece must be found at or after the previous match, so this checks order.
        // Hotkeys pass because platform_with_exe cleared the noted hotkeys, and empty facts pass,
        // as SelfCheckRules shows.
        for (const char* line :
             {"Tarrowin 自检报告\n", "时间 = 2026-12-16 08:30:00\n", "程序 = /opt/tarrowin/tarrowin\n",
              "页面 = UA/1\n", "结论 = 全部通过", "[通过] 网页引擎：TestEngine 2.50.1\n",
              "[通过] 页面加载：420 毫秒\n", "[通过] 程序通信往返：3 毫秒\n", "[通过] 剪贴板往返：",
              "[通过] 窗口：500 × 600 像素，缩放 100%\n", "[通过] 全局热键：", "[通过] 进度存储：可读可写\n",
              "[通过] 内存：程序 40.0 MiB，网页引擎 300.0 MiB（3 个进程）\n"}) {
            const auto found = report.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " in order in\n" << report;
            // at is set to the match's start, not its end, so the next search may begin inside the
            // previous match.
            at = found;
        }
        EXPECT_EQ(host.clip, "玩家的文字") << "the player's clipboard text is back";
    }
}

// With no writable folder and no exe path, the report cannot be written anywhere. The answer still
// carries the verdict, a null path and an error that starts with the fixed prefix.
TEST(SelfCheckCommand, NoWritableFolderStillAnswersTheVerdict) {
    MemoryPlatform p = platform_with_exe(false);
    p.writable.clear();
    FakeHost host;
    p.exe.reset();
    const CommandReply r = run_self_check(page_args(), host, &p);
    ASSERT_TRUE(r.ok);
    const json answer = json::parse(r.value);
    EXPECT_TRUE(answer["path"].is_null());
    EXPECT_EQ(answer["verdict"], "全部通过");
    EXPECT_EQ(answer["error"].get<std::string>().rfind("报告没能写入：", 0), 0u) << answer;
}

TEST(SelfCheckReport, NotepadFormHasAByteOrderMarkAndCrLfOnly) {
    // An empty storage error passes and a 5000 ms round trip fails, giving one pass and one fail.
    const std::vector<CheckResult> results{check_storage(""), check_bridge(5000)};
    const std::string plain = format_self_check_report({}, results, false);
    const std::string notepad = format_self_check_report({}, results, true);
    EXPECT_EQ(plain.find('\r'), std::string::npos);
    // The Notepad form starts with the UTF-8 byte order mark; substr(3) drops its three bytes.
    ASSERT_EQ(notepad.rfind("\xEF\xBB\xBF", 0), 0u);
    std::string back = notepad.substr(3);
    // Each CRLF is turned back into LF. Removing the mark and the CRs must give exactly the plain
    // form, so the two forms differ in nothing else.
    for (std::size_t at; (at = back.find("\r\n")) != std::string::npos;) back.replace(at, 2, "\n");
    EXPECT_EQ(back, plain);
    EXPECT_NE(plain.find("结论 = 有问题（1 项通过，0 项警告，1 项失败）\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("[失败] 程序通信往返：5000 毫秒（太慢）\n"), std::string::npos) << plain;
}

TEST(SelfCheckClipboard, RoundTripPutsThePlayersClipboardBack) {
    const LocalTime now{2026, 12, 16, 8, 30, 5};
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::vector<std::string> other_formats;
        ClipboardResult write_fails;
        bool corrupt_probe;
        bool restore_fails;
        CheckVerdict verdict;
        const char* summary_starts;
        std::optional<std::string> after;  // the clipboard text left
        // untouched means the check may only read: one "read" call, with formats and text
        // unchanged.
        bool untouched;
    };
    // In "many formats" the summary names the first four other formats and then their count, 5. In
    // "not restored" after is not compared, because the probe is left behind.
    const Case cases[] = {
        {"text",
         "1016,1904,-756",
         {},
         {},
         false,
         false,
         CheckVerdict::pass,
         "写入、读回一致，原来的文字已放回",
         "1016,1904,-756",
         false},
        {"empty",
         std::nullopt,
         {},
         {},
         false,
         false,
         CheckVerdict::pass,
         "写入、读回一致，剪贴板原来是空的",
         std::nullopt,
         false},
        {"image",
         std::nullopt,
         {"image/png"},
         {},
         false,
         false,
         CheckVerdict::warn,
         "没有测：剪贴板里有文字以外的内容（image/png）",
         std::nullopt,
         true},
        // A rich copy offers text too; putting back the text alone would lose the rest.
        {"rich copy",
         "宝箱",
         {"text/html", "CF_HTML_Format"},
         {},
         false,
         false,
         CheckVerdict::warn,
         "没有测：剪贴板里有文字以外的内容（text/html、CF_HTML_Format）",
         "宝箱",
         true},
        {"many formats",
         "宝箱",
         {"text/html", "image/png", "image/bmp", "text/uri-list", "x-special"},
         {},
         false,
         false,
         CheckVerdict::warn,
         "没有测：剪贴板里有文字以外的内容（text/html、image/png、image/bmp、text/uri-list 等 5 种）",
         "宝箱",
         true},
        {"busy",
         "旧",
         {},
         std::unexpected(ClipboardError{.kind = ClipboardError::Kind::busy}),
         false,
         false,
         CheckVerdict::fail,
         "写入失败：剪贴板被其他程序占用，请稍后重试",
         "旧",
         false},
        {"differs", "旧", {}, {}, true, false, CheckVerdict::fail, "读回的文字与写入的不同", "旧", false},
        {"not restored",
         "旧",
         {},
         {},
         false,
         true,
         CheckVerdict::fail,
         "原来的剪贴板内容没能放回：剪贴板被其他程序占用，请稍后重试",
         std::nullopt,
         false},
    };
    // Each case gets a fresh host, and the case's facts are set before the check runs.
    for (const Case& c : cases) {
        FakeHost host;
        host.clip = c.before;
        host.other_formats = c.other_formats;
        host.write_fails = c.write_fails;
        host.corrupt_probe = c.corrupt_probe;
        host.restore_fails = c.restore_fails;
        const CheckResult r = check_clipboard(host, host, now);
        EXPECT_EQ(r.verdict, c.verdict) << c.name << ": " << r.summary;
        EXPECT_EQ(r.summary.rfind(c.summary_starts, 0), 0u) << c.name << ": " << r.summary;
        if (c.untouched) {
            EXPECT_EQ(host.calls, std::vector<std::string>{"read"}) << c.name;
            EXPECT_EQ(host.other_formats, c.other_formats) << c.name;
            EXPECT_EQ(host.clip, c.after) << c.name;
        } else if (!c.restore_fails) {
            EXPECT_EQ(host.clip, c.after) << c.name;
        } else {
            // When putting the player's text back fails, the probe stays on the clipboard.
            EXPECT_EQ(host.clip->rfind("Tarrowin 自检", 0), 0u) << c.name << ": the probe is what is left";
        }
        // A true write_fails means copies succeed. Then the first call is the read, and the second
        // writes the probe; at now = 08:30:05 the probe ends in 83005.
        if (!c.untouched && c.write_fails) {
            EXPECT_EQ(host.calls.at(1), "copy:Tarrowin 自检 剪贴板测试 83005") << c.name;
        }
    }
}

// Without a clipboard manager, text put back by this program would go when it exits: another
// program's text is left alone, while an empty clipboard can still be written and emptied.
TEST(SelfCheckClipboard, WithoutAKeeperOnlyAnEmptyClipboardIsWritten) {
    FakeHost text;
    text.no_keeper = true;
    text.clip = "1016,1904,-756";
    // The clipboard holds another program's text and has no keeper, so the check only reads it and
    // skips with a warning.
    const CheckResult skipped = check_clipboard(text, text, LocalTime{2026, 12, 16, 8, 30, 5});
    EXPECT_EQ(skipped.verdict, CheckVerdict::warn);
    EXPECT_EQ(skipped.summary, "没有测：桌面没有剪贴板管理器，放回的文字会在本程序退出时消失，不去动它");
    EXPECT_EQ(text.calls, std::vector<std::string>{"read"});
    EXPECT_EQ(text.clip, "1016,1904,-756");

    FakeHost empty;
    empty.no_keeper = true;
    // An empty clipboard without a keeper is still tested, and the check ends with a clear rather
    // than a write-back. Nothing is left that would vanish when the program exits.
    const CheckResult ran = check_clipboard(empty, empty, LocalTime{2026, 12, 16, 8, 30, 5});
    EXPECT_EQ(ran.verdict, CheckVerdict::pass) << ran.summary;
    EXPECT_EQ(empty.calls.back(), "clear");
    EXPECT_FALSE(empty.clip.has_value());
}

// The check's own read of the clipboard words a busy clipboard as a finding, not as advice to
// try again (which the copy command's error gives), and carries the system's words otherwise.
TEST(SelfCheckClipboard, AnUnreadableClipboardFailsTheCheckAndIsLeftAlone) {
    // A system error's summary joins the failing call's name and the system's message with ": ". A
    // busy clipboard gets its own fixed wording.
    const std::pair<ClipboardError, const char*> cases[] = {
        {ClipboardError{.kind = ClipboardError::Kind::busy}, "读不了剪贴板：剪贴板被其他程序占用"},
        {ClipboardError{ClipboardError::Kind::system, 0, "GetClipboardData", "拒绝访问。 (0x00000005)"},
         "读不了剪贴板：GetClipboardData: 拒绝访问。 (0x00000005)"},
    };
    for (const auto& [error, summary] : cases) {
        FakeHost host;
        host.clip = "旧";
        host.read_fails = error;
        const CheckResult r = check_clipboard(host, host, LocalTime{2026, 12, 16, 8, 30, 5});
        EXPECT_EQ(r.verdict, CheckVerdict::fail) << summary;
        EXPECT_EQ(r.summary, summary);
        EXPECT_EQ(host.calls, std::vector<std::string>{"read"}) << summary;
        EXPECT_EQ(host.clip, "旧");
    }
}

// Page load passes below 3000 ms, warns from 3000 and fails by 15000; -1 means not measured and
// warns. The bridge passes at 199 and warns at 250. The engine fails without a version and warns
// when a feature is missing. Memory warns on a 600 MiB program or a 3 GiB engine.
TEST(SelfCheckRules, TimesEngineHotkeysStorageAndMemory) {
    struct Case {
        CheckResult r;
        CheckVerdict verdict;
        const char* summary;
    };
    // Here one hotkey is registered and one failed with its reason, and there is no limit. That is
    // enough to warn.
    HotkeyCheckFacts some_failed{true, "", {"Ctrl+Alt+H（显示/隐藏）"}, {"Ctrl+Alt+T（鼠标穿透）：已被占用"}};
    const Case cases[] = {
        {check_page_load(2999), CheckVerdict::pass, "2999 毫秒"},
        {check_page_load(3000), CheckVerdict::warn, "3000 毫秒（偏慢）"},
        {check_page_load(15000), CheckVerdict::fail, "15000 毫秒（太慢）"},
        {check_page_load(-1), CheckVerdict::warn, "没有测到"},
        {check_bridge(199), CheckVerdict::pass, "199 毫秒"},
        {check_bridge(250), CheckVerdict::warn, "250 毫秒（偏慢）"},
        {check_engine({"", "E_NOINTERFACE", {}}), CheckVerdict::fail, "版本取不到：E_NOINTERFACE"},
        {check_engine(
             {"WebView2 86.0.1", "", {{"ICoreWebView2_2", true}, {"ICoreWebView2Settings9", false}}}),
         CheckVerdict::warn, "WebView2 86.0.1"},
        {check_hotkeys({}), CheckVerdict::pass, "设置里没有要注册的热键"},
        {check_hotkeys({true, "Wayland", {}, {}}), CheckVerdict::warn, "不可用：Wayland"},
        {check_hotkeys({true, "", {"a", "b"}, {}}), CheckVerdict::pass, "2 个已注册"},
        {check_hotkeys(some_failed), CheckVerdict::warn, "1 个没注册上（被其他程序占用？），窗口照常可用"},
        {check_hotkeys({true, "", {"a", "b"}, {}, "XWayland"}), CheckVerdict::warn,
         "2 个已注册，但只在部分窗口里按下时有效"},
        {check_storage("QuotaExceededError"), CheckVerdict::fail, "读写失败：QuotaExceededError"},
        {check_memory({std::uint64_t{600} << 20, std::nullopt, 0}), CheckVerdict::warn,
         "程序 600.0 MiB，网页引擎 取不到"},
        {check_memory({std::uint64_t{60} << 20, std::uint64_t{3} << 30, 5}), CheckVerdict::warn,
         "程序 60.0 MiB，网页引擎 3072.0 MiB（5 个进程）"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.verdict, c.verdict) << c.summary;
        EXPECT_EQ(c.r.summary, c.summary);
    }
    const CheckResult engine =
        check_engine({"WebView2 86.0.1", "", {{"A", true}, {"B", false}, {"C", false}}});
    EXPECT_EQ(engine.details, (std::vector<std::string>{"有：A", "缺：B C"}));
}

TEST(SelfCheckRules, ARegrabKeepsWhatLimitsTheHotkeys) {
    // A second registration replaces the lists but keeps the XWayland limit noted in between.
    // Marking hotkeys unavailable clears that limit.
    note_hotkeys_registered({"a", "b"}, {});
    note_hotkeys_limited("XWayland");
    note_hotkeys_registered({"a"}, {"b：没有这个键"});  // after a change of keyboard layout
    HotkeyCheckFacts f = noted_hotkeys();
    EXPECT_EQ(f.limited, "XWayland");
    EXPECT_EQ(f.registered, std::vector<std::string>{"a"});
    const CheckResult r = check_hotkeys(f);
    EXPECT_EQ(r.verdict, CheckVerdict::warn);
    // Details come in order: registered, not registered, then the limit as a note.
    EXPECT_EQ(r.details,
              (std::vector<std::string>{"已注册：a", "没注册上：b：没有这个键", "注意：XWayland"}));
    note_hotkeys_unavailable("Wayland");
    EXPECT_EQ(noted_hotkeys().limited, "");
}

TEST(SelfCheckRules, WindowAgainstItsMonitorAndThePinButton) {
    // The base window is topmost and fits its 2560 × 1440 monitor, with window and monitor both at
    // scale 150%. Each case changes one fact.
    const auto base = [] {
        WindowCheckFacts w;
        w.topmost = true;
        w.width = 750, w.height = 900;
        w.window_scale = w.monitor_scale = 1.5;
        w.monitor_width = 2560, w.monitor_height = 1440;
        return w;
    };
    struct Case {
        const char* name;
        void (*change)(WindowCheckFacts&);
        bool pinned;
        CheckVerdict verdict;
        const char* detail;  // a line the report must hold
    };
    // Losing topmost passes only when the page's pin is off. A window scale that differs from the
    // monitor's fails. A window taller than the monitor, or a monitor of size 0, only warns.
    const Case cases[] = {
        {"as built", [](WindowCheckFacts&) {}, true, CheckVerdict::pass,
         "显示器：2560 × 1440 像素，缩放 150%"},
        {"unpinned by the page", [](WindowCheckFacts& w) { w.topmost = false; }, false, CheckVerdict::pass,
         nullptr},
        {"frame", [](WindowCheckFacts& w) { w.system_frame = true; }, true, CheckVerdict::fail,
         "问题：有系统边框或标题栏"},
        {"taskbar", [](WindowCheckFacts& w) { w.taskbar_button = true; }, true, CheckVerdict::fail,
         "问题：在任务栏有按钮"},
        {"layered", [](WindowCheckFacts& w) { w.layered = true; }, true, CheckVerdict::fail,
         "问题：是分层窗口（透明处会画成不透明）"},
        {"lost topmost", [](WindowCheckFacts& w) { w.topmost = false; }, true, CheckVerdict::fail,
         "问题：不在最上层，页面的置顶按钮却是开"},
        {"system DPI on a 150 % monitor", [](WindowCheckFacts& w) { w.window_scale = 1; }, true,
         CheckVerdict::fail, "问题：窗口按 100% 缩放，所在显示器是 150%"},
        {"larger than the monitor", [](WindowCheckFacts& w) { w.height = 1500; }, true, CheckVerdict::warn,
         "注意：窗口比显示器大"},
        {"no monitor", [](WindowCheckFacts& w) { w.monitor_width = w.monitor_height = 0; }, true,
         CheckVerdict::warn, "注意：找不到窗口所在的显示器"},
    };
    for (const Case& c : cases) {
        WindowCheckFacts w = base();
        c.change(w);
        const CheckResult r = check_window(w, c.pinned);
        EXPECT_EQ(r.verdict, c.verdict) << c.name;
        // A null detail checks only the verdict.
        if (c.detail) {
            EXPECT_NE(std::find(r.details.begin(), r.details.end(), c.detail), r.details.end()) << c.name;
        }
    }
    // With no window facts at all, the check fails.
    EXPECT_EQ(check_window(std::nullopt, true).verdict, CheckVerdict::fail);
}
