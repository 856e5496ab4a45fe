// The hotkeys' portable half: combination texts, the [hotkeys] section with its fall-backs and
// log lines, what registration reports, and what a pressed hotkey does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/host_messages.h"
#include "core/hotkeys.h"
#include "memory_platform.h"

using namespace tarrowin;
using nlohmann::json;
using test_support::MemoryPlatform;

namespace {

// Path of the startup log on the in-memory platform below; it uses the same file name as the log
// code uses in each folder it tries.
constexpr const char* kLog = "/tmp/启动日志.txt";

// With no executable or state folder set, the temp folder is the only place the log can go, which
// is why kLog sits there.
MemoryPlatform logging_platform() {
    MemoryPlatform p;
    p.temp = "/tmp";
    p.writable = {"/tmp"};
    return p;
}

// The log's lines without their time stamps.
std::vector<std::string> log_lines(MemoryPlatform& p) {
    std::vector<std::string> out;
    const std::string& text = p.files[kLog];
    // Walks the text one newline at a time; each line the log code writes ends in a newline.
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        // Each line starts with a 21-character stamp: 19 characters of date and time, then two
        // spaces. MemoryPlatform's fixed clock makes the stamp the same on every line.
        out.push_back(text.substr(at + 21, end - at - 21));  // "2026-12-16 08:30:00  "
        at = end + 1;
    }
    return out;
}

// Turns bindings into "hide …" or "click_through …" strings so a whole list compares at once;
// order is kept, so a test also checks which binding comes first.
std::vector<std::string> texts(const std::vector<HotkeyBinding>& bindings) {
    std::vector<std::string> out;
    for (const auto& b : bindings)
        out.push_back((b.action == HotkeyAction::toggle_visible ? "hide " : "click_through ") +
                      key_combo_text(b.combo));
    return out;
}

// Every host message the page would receive, as {"name":…,"value":…}, listening all along.
struct Page {
    std::vector<json> received;
    // Answers sent later, to a call that was held open, arrive through this callback; each must
    // belong to the latest listen call and must succeed. next_id is read only when an answer
    // arrives, after construction.
    HostMessages messages{[this](const std::string& answer) {
        const json r = json::parse(answer);
        EXPECT_EQ(r["id"], next_id - 1);
        EXPECT_EQ(r["ok"], true);
        received.push_back(r["value"]);
    }};
    int next_id = 1;
    // Opens a "listen" call; an answer given at once is recorded as one sent later would be.
    void listen() {
        const int id = next_id++;
        // Passes the current document so the call counts as coming from the page now loaded; no
        // result means the call is held until there is something to send.
        if (auto now = messages.listen(id, messages.document())) {
            const json r = json::parse(*now);
            EXPECT_EQ(r["id"], id);
            received.push_back(r["value"]);
        }
    }
};

}  // namespace

// Modifier names are read in any case and order, with spaces trimmed, and Control and win are
// accepted for Ctrl and Super; the written form puts them as Ctrl, Alt, Shift, Super.
TEST(KeyCombo, ReadsCombinationsInAnyOrderAndCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl+Alt+H", "Ctrl+Alt+H"},
        {"ctrl+alt+h", "Ctrl+Alt+H"},
        {"  Alt + Control +t ", "Ctrl+Alt+T"},
        {"Shift+Ctrl+F12", "Ctrl+Shift+F12"},
        {"win+1", "Super+1"},
        {"SUPER+shift+z", "Shift+Super+Z"},
        {"Alt+f24", "Alt+F24"},
        {"Ctrl+Alt+Shift+Super+0", "Ctrl+Alt+Shift+Super+0"},
    };
    for (const auto& [text, canonical] : cases) {
        SCOPED_TRACE(text);
        const auto c = parse_key_combo(text);
        ASSERT_TRUE(c.has_value()) << c.error();
        EXPECT_EQ(key_combo_text(*c), canonical);
        // Reading the written form back gives an equal KeyCombo, so a combination can be saved and
        // read again unchanged.
        EXPECT_EQ(parse_key_combo(key_combo_text(*c)), c) << "the written form reads back the same";
    }
    // A combination holds a modifier mask, the key's kind and a number: H comes through as letter
    // 7, 9 as digit 9 and F1 as function 1.
    EXPECT_EQ(parse_key_combo("Ctrl+Alt+H"), (KeyCombo{kModCtrl | kModAlt, KeyKind::letter, 7}));
    EXPECT_EQ(parse_key_combo("Alt+9"), (KeyCombo{kModAlt, KeyKind::digit, 9}));
    EXPECT_EQ(parse_key_combo("Ctrl+F1"), (KeyCombo{kModCtrl, KeyKind::function, 1}));
}

// Each case checks only that the message contains the reason. The cases cover empty text, no Ctrl,
// Alt or Super, modifiers alone, a modifier repeated under either of its names, two keys, an empty
// name between plus signs, and names outside F1 to F24 or not known at all.
TEST(KeyCombo, RefusesWhatCannotBeAHotkeyAndSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "是空的"},
        {"   ", "是空的"},
        {"H", "至少要有 Ctrl、Alt 或 Super"},
        {"Shift+H", "至少要有 Ctrl、Alt 或 Super"},
        {"Ctrl+Alt", "只有修饰键"},
        {"Ctrl+Ctrl+H", "修饰键“Ctrl”写了两次"},
        {"Ctrl+Control+H", "修饰键“Control”写了两次"},
        {"Ctrl+H+J", "只能有一个按键，却有“H”和“J”"},
        {"Ctrl++H", "“+”之间缺少键名"},
        {"Ctrl+Alt+", "“+”之间缺少键名"},
        {"+Ctrl+H", "“+”之间缺少键名"},
        {"Ctrl+Alt+Space", "不认识的键名“Space”"},
        {"Ctrl+F0", "不认识的键名“F0”"},
        {"Ctrl+F25", "不认识的键名“F25”"},
        {"Ctrl+F01", "不认识的键名“F01”"},
        {"Ctrl+F1x", "不认识的键名“F1x”"},
        {"Ctrl+Alt+Ä", "不认识的键名"},
        {"Ctrl-Alt-H", "不认识的键名“Ctrl-Alt-H”"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        const auto c = parse_key_combo(text);
        ASSERT_FALSE(c.has_value()) << key_combo_text(*c);
        EXPECT_NE(c.error().find(why), std::string::npos) << c.error();
    }
}

// Only the [hotkeys] section counts, and hide is read before click_through. A bad or repeated
// value falls back to its default with one log line. none, in any case and trimmed, turns a hotkey
// off with no log line.
TEST(HotkeySettings, DefaultsChangesAndBadValuesWithTheirLogLines) {
    struct Case {
        const char* file;
        std::vector<std::string> bindings;
        std::vector<std::string> log;
    };
    // In the last case hide takes Ctrl+Alt+T, so click_through's default is already in use;
    // click_through is left without a hotkey rather than given another key.
    const Case cases[] = {
        {"", {"hide Ctrl+Alt+H", "click_through Ctrl+Alt+T"}, {}},
        {"[window]\nhide = Ctrl+Alt+J\n", {"hide Ctrl+Alt+H", "click_through Ctrl+Alt+T"}, {}},
        {"[hotkeys]\nhide = ctrl+shift+f9\nclick_through = Super+1\n",
         {"hide Ctrl+Shift+F9", "click_through Super+1"},
         {}},
        {"[hotkeys]\nhide = none\nclick_through = NONE \n", {}, {}},
        {"[hotkeys]\nhide = H\n",
         {"hide Ctrl+Alt+H", "click_through Ctrl+Alt+T"},
         {"设置文件 [hotkeys] hide = H 无效：至少要有 Ctrl、Alt 或 Super 之一，否则会占用游戏里要用的按键；"
          "改用默认的 Ctrl+Alt+H"}},
        {"[hotkeys]\nclick_through =\n",
         {"hide Ctrl+Alt+H", "click_through Ctrl+Alt+T"},
         {"设置文件 [hotkeys] click_through =  无效：是空的；改用默认的 Ctrl+Alt+T"}},
        {"[hotkeys]\nhide = Ctrl+Alt+K\nclick_through = alt+ctrl+k\n",
         {"hide Ctrl+Alt+K", "click_through Ctrl+Alt+T"},
         {"设置文件 [hotkeys] click_through = alt+ctrl+k 与前面的热键重复；改用默认的 Ctrl+Alt+T"}},
        // The hide hotkey moved onto the other's default, which then has nothing left.
        {"[hotkeys]\nhide = Ctrl+Alt+T\n",
         {"hide Ctrl+Alt+T"},
         {"设置文件 [hotkeys] click_through：默认的 Ctrl+Alt+T 已被前面的热键占用，鼠标穿透开/关没有热键"}},
    };
    // Each case gets a fresh platform, so the log starts empty and holds only that case's lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MemoryPlatform p = logging_platform();
        EXPECT_EQ(texts(hotkeys_from_settings(p, SettingsFile::parse(c.file))), c.bindings);
        EXPECT_EQ(log_lines(p), c.log);
    }
}

// The grab callback fails for the hide binding with a taken error, but registration goes on. It
// still asks for the click_through key and returns only what was grabbed. It logs the failure with
// the X error's name, then one line listing the keys that did register.
TEST(HotkeyRegistration, FailuresAreLoggedWithTheReasonAndThePageToldOnce) {
    MemoryPlatform p = logging_platform();
    Page page;
    const auto wanted = hotkeys_from_settings(p, SettingsFile::parse("[hotkeys]\nclick_through = Ctrl+F2\n"));
    std::vector<std::string> asked;
    const auto registered = register_hotkeys(
        p, wanted,
        [&](const HotkeyBinding& b) -> std::expected<void, HotkeyGrabError> {
            asked.push_back(key_combo_text(b.combo));
            if (b.action == HotkeyAction::toggle_visible)
                return std::unexpected(HotkeyGrabError{HotkeyGrabError::Kind::taken, "BadAccess"});
            return {};
        },
        page.messages);
    // Grabs are asked for in binding order, hide first.
    EXPECT_EQ(asked, (std::vector<std::string>{"Ctrl+Alt+H", "Ctrl+F2"}));
    EXPECT_EQ(texts(registered), (std::vector<std::string>{"click_through Ctrl+F2"}));
    EXPECT_EQ(log_lines(p), (std::vector<std::string>{
                                "全局热键 Ctrl+Alt+H（显示/隐藏窗口） 无法注册：已被另一个程序占用（X 错误 "
                                "BadAccess）；窗口照常可用",
                                "全局热键已注册：Ctrl+F2 鼠标穿透开/关",
                            }));
    // The page was not listening yet: the notice waits for it, and comes once.
    page.listen();
    page.listen();
    // The first listen takes the waiting notice; the second finds nothing and is held, so exactly
    // one value arrives.
    ASSERT_EQ(page.received.size(), 1u);
    EXPECT_EQ(page.received[0]["name"], "notice");
    // The notice names the failed key with its action and points to the [hotkeys] section; the key
    // that did register is not mentioned.
    const std::string notice = page.received[0]["value"];
    EXPECT_NE(notice.find("Ctrl+Alt+H（显示/隐藏窗口）"), std::string::npos) << notice;
    EXPECT_NE(notice.find("[hotkeys]"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Ctrl+F2"), std::string::npos) << notice;

    // All registered: one log line, no notice.
    MemoryPlatform q = logging_platform();
    Page quiet;
    // With the default bindings and every grab succeeding, one log line lists both keys, hide
    // first. No notice is posted, so the page's listen stays held.
    register_hotkeys(
        q, hotkeys_from_settings(q, {}),
        [](const HotkeyBinding&) -> std::expected<void, HotkeyGrabError> { return {}; }, quiet.messages);
    EXPECT_EQ(
        log_lines(q),
        (std::vector<std::string>{"全局热键已注册：Ctrl+Alt+H 显示/隐藏窗口，Ctrl+Alt+T 鼠标穿透开/关"}));
    quiet.listen();
    EXPECT_TRUE(quiet.received.empty());
    EXPECT_TRUE(quiet.messages.holding_call());

    MemoryPlatform w = logging_platform();
    // Where hotkeys cannot be grabbed at all, the reason given is logged as one line.
    log_hotkeys_unavailable(w, "Wayland");
    EXPECT_EQ(log_lines(w), (std::vector<std::string>{"全局热键不可用：Wayland"}));
}

TEST(HotkeyRegistration, APlatformWithoutClickThroughLeavesItOutAndLogsWhy) {
    MemoryPlatform p = logging_platform();
    // without_click_through drops the click_through binding, keeps the others and logs the reason
    // it was handed.
    const auto kept = without_click_through(
        p, hotkeys_from_settings(p, SettingsFile::parse("[hotkeys]\nclick_through = Ctrl+F2\n")), "原因");
    EXPECT_EQ(texts(kept), (std::vector<std::string>{"hide Ctrl+Alt+H"}));
    EXPECT_EQ(log_lines(p), (std::vector<std::string>{"鼠标穿透开/关不可用，不注册它的热键：原因"}));

    // Turned off in the settings: nothing left out, nothing to say.
    MemoryPlatform q = logging_platform();
    const auto off = without_click_through(
        q, hotkeys_from_settings(q, SettingsFile::parse("[hotkeys]\nclick_through = none\n")), "原因");
    EXPECT_EQ(texts(off), (std::vector<std::string>{"hide Ctrl+Alt+H"}));
    // No log file entry exists on the platform, so nothing was written to the log.
    EXPECT_FALSE(q.files.contains(kLog));
}

// HotkeyActions keeps the click-through state, starting off. Each toggle flips it, sets it on the
// window and sends it to the page as a click_through state; toggle_visible only calls the window.
// The first listen is held and receives true, the second is held and receives false, and the last
// finds nothing.
TEST(HotkeyActions, HideTogglesTheWindowClickThroughTogglesItAndTellsThePage) {
    struct Recording : OverlayWindow {
        std::vector<std::string> calls;
        void toggle_visible() override { calls.push_back("visible"); }
        void set_click_through(bool on) override { calls.push_back(on ? "through:on" : "through:off"); }
    } window;
    Page page;
    HotkeyActions actions;
    page.listen();
    EXPECT_FALSE(actions.click_through()) << "off at every start";
    actions.run(HotkeyAction::toggle_click_through, window, page.messages);
    page.listen();
    actions.run(HotkeyAction::toggle_visible, window, page.messages);
    actions.run(HotkeyAction::toggle_click_through, window, page.messages);
    EXPECT_FALSE(actions.click_through());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"through:on", "visible", "through:off"}));
    page.listen();
    EXPECT_EQ(page.received, (std::vector<json>{{{"name", "click_through"}, {"value", true}},
                                                {{"name", "click_through"}, {"value", false}}}));
}

TEST(HostMessages, WaitForTheListenerAndStatesFollowEveryNewPage) {
    Page page;
    page.messages.post("notice", "a");
    page.messages.set_state("click_through", true);
    // A state set twice before being read keeps its place among the notices but sends only its
    // newest value, so false comes between the two notices.
    page.messages.set_state("click_through", false);  // replaces the value not yet seen
    page.messages.post("notice", "b");
    for (int i = 0; i < 4; ++i) page.listen();
    EXPECT_EQ(page.received, (std::vector<json>{{{"name", "notice"}, {"value", "a"}},
                                                {{"name", "click_through"}, {"value", false}},
                                                {{"name", "notice"}, {"value", "b"}}}));
    // The fourth call found nothing and is held open; a second one meanwhile is refused.
    ASSERT_TRUE(page.messages.holding_call());
    // The refusal comes back at once as this call's own answer, with ok false, while the earlier
    // call stays held.
    const auto refused = json::parse(page.messages.listen(99, page.messages.document()).value());
    EXPECT_EQ(refused["id"], 99);
    EXPECT_EQ(refused["ok"], false);

    // A change reaches the open call at once.
    page.messages.set_state("click_through", true);
    EXPECT_EQ(page.received.back(), (json{{"name", "click_through"}, {"value", true}}));
    EXPECT_FALSE(page.messages.holding_call());

    // A new document: the old page's open call is dropped unanswered, the state goes to the new
    // page, the notices it has seen do not.
    page.received.clear();
    // This listen finds nothing and is held, so page_started has an open call to drop.
    page.listen();
    page.messages.page_started();
    EXPECT_FALSE(page.messages.holding_call());
    page.listen();
    page.listen();
    // The new page gets the current state again but not the notice the old page already read; its
    // second listen is held.
    EXPECT_EQ(page.received, (std::vector<json>{{{"name", "click_through"}, {"value", true}}}));
    EXPECT_TRUE(page.messages.holding_call());

    // A call the old document sent before the new one started, taken up only now: not answered
    // (the answer would reach the new document) and not held in place of the new page's call.
    const unsigned old_document = page.messages.document();
    page.messages.page_started();
    EXPECT_EQ(page.messages.listen(50, old_document), std::nullopt);
    EXPECT_FALSE(page.messages.holding_call());
    page.received.clear();
    page.listen();
    // After a second page_started, the new page again receives the state before anything else.
    EXPECT_EQ(page.received, (std::vector<json>{{{"name", "click_through"}, {"value", true}}}));
}
