// The dispatcher: which calls run, which are refused, and with what text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/commands.h"

using namespace tarrowin;
using nlohmann::json;

namespace {

// The arguments as the bridge hands them over; text that does not parse stays a discarded value.
json args_of(const char* text) { return json::parse(text, nullptr, false); }

struct Recorder : CommandHost {
    std::vector<std::string> calls;
    ClipboardResult copy_fails;
    WindowResult window_fails;  // resizing and pinning
    std::expected<void, LinkError> link_fails;
    ClipboardResult copy_to_clipboard(const std::string& v) override {
        calls.push_back("copy:" + v);
        return copy_fails;
    }
    void close_window() override { calls.push_back("close"); }
    WindowResult resize_window(double w, double h) override {
        // std::to_string prints a double with six decimals, so width 898.6666 and height 46 log as
        // "898.666600x46.000000". The cases below spell out that exact form.
        calls.push_back("resize:" + std::to_string(w) + "x" + std::to_string(h));
        return window_fails;
    }
    std::expected<void, LinkError> open_url(const std::string& u) override {
        calls.push_back("open:" + u);
        return link_fails;
    }
    WindowResult set_always_on_top(bool f) override {
        calls.push_back(f ? "pin:1" : "pin:0");
        return window_fails;
    }
    bool is_portable() override {
        calls.push_back("portable");
        return true;
    }
    // SaveChoice holds a chosen path, an empty optional (the dialog was cancelled) or a dialog
    // error. By default it holds a path, so save_file succeeds unless a test sets another outcome.
    SaveChoice choice = std::optional<std::string>("/home/u/tarrowin-进度.json");
    std::expected<void, FileWriteError> write_fails;
    SaveChoice choose_save_path(const SaveDialogRequest& r) override {
        calls.push_back("dialog:" + r.title + "|" + r.suggested_name);
        return choice;
    }
    std::expected<void, FileWriteError> replace_file(const std::string& path,
                                                     std::string_view bytes) override {
        calls.push_back("write:" + path + "|" + std::string(bytes));
        return write_fails;
    }
};

}  // namespace

// Each case gives the command name, the argument JSON, the one host call expected and the exact
// reply text. Extra keys are ignored, null arguments pass for commands that take none, and 6e2
// reaches the host as 600.
TEST(Dispatch, AcceptedCallsRunWithTheirArguments) {
    struct Case {
        const char* name;
        const char* args;
        const char* call;
        const char* result;
    } cases[] = {
        {"copy_to_clipboard", R"({"value":"1016,1904,-756"})", "copy:1016,1904,-756", "null"},
        {"copy_to_clipboard", R"({"value":"","extra":[1,2]})", "copy:", "null"},
        {"close_window", "{}", "close", "null"},
        {"close_window", "null", "close", "null"},
        {"resize_window", R"({"width":898.6666,"height":46})", "resize:898.666600x46.000000", "null"},
        {"resize_window", R"({"width":500,"height":6e2})", "resize:500.000000x600.000000", "null"},
        // The shared rule's bounds; upper limits are each platform's own.
        {"resize_window", R"({"width":1,"height":40000})", "resize:1.000000x40000.000000", "null"},
        {"open_url", R"({"url":"https://example.org/"})", "open:https://example.org/", "null"},
        {"set_always_on_top", R"({"flag":false})", "pin:0", "null"},
        {"is_portable", "null", "portable", "true"},
    };
    // A fresh Recorder for each case keeps the calls and preset failures of one case out of the
    // next.
    for (const auto& c : cases) {
        Recorder r;
        auto reply = dispatch_command(c.name, args_of(c.args), r);
        // The reply value is JSON text: "null" for commands with no result and "true" for
        // is_portable.
        EXPECT_TRUE(reply.ok) << c.name << " " << c.args << ": " << reply.value;
        EXPECT_EQ(reply.value, c.result);
        ASSERT_EQ(r.calls.size(), 1u) << c.name;
        EXPECT_EQ(r.calls[0], c.call);
    }
}

// Each case must be refused and its text must contain must_name. The cases cover a missing key, a
// wrong JSON type (string, number, null, array or object), arguments that are not an object or do
// not parse, and command names that differ only in case, a trailing space or a prefix.
TEST(Dispatch, RejectedCallsNameTheArgumentAndRunNothing) {
    struct Case {
        const char* name;
        const char* args;
        const char* must_name;
    } cases[] = {
        {"resize_window", R"({"width":500})", "height"},
        {"resize_window", R"({"width":"500","height":600})", "width"},
        {"resize_window", R"({"width":null,"height":600})", "width"},
        {"resize_window", R"({"width":500,"height":[600]})", "height"},
        {"copy_to_clipboard", "{}", "value"},
        {"copy_to_clipboard", R"({"value":76})", "value"},
        {"copy_to_clipboard", R"({"value":null})", "value"},
        {"open_url", R"({"url":{"href":"http://x"}})", "url"},
        {"set_always_on_top", R"({"flag":1})", "flag"},
        {"set_always_on_top", R"({"flag":"true"})", "flag"},
        {"set_always_on_top", R"({"flag":null})", "flag"},
        {"copy_to_clipboard", R"([1,2])", "copy_to_clipboard"},
        {"copy_to_clipboard", R"({"value":)", "copy_to_clipboard"},
        {"Copy_To_Clipboard", R"({"value":"x"})", "Copy_To_Clipboard"},
        {"copy_to_clipboard ", R"({"value":"x"})", "copy_to_clipboard "},
        {"plugin:window|close", "{}", "plugin:window|close"},
    };
    for (const auto& c : cases) {
        Recorder r;
        auto reply = dispatch_command(c.name, args_of(c.args), r);
        EXPECT_FALSE(reply.ok) << c.name << " " << c.args;
        EXPECT_NE(reply.value.find(c.must_name), std::string::npos) << reply.value;
        // For these two commands the text must also name the command itself, besides the bad
        // argument.
        if (std::string_view(c.name).starts_with("copy_to") ||
            std::string_view(c.name).starts_with("resize")) {
            EXPECT_NE(reply.value.find(c.name), std::string::npos) << reply.value;
        }
        // A refusal must happen before any host call, so the Recorder logs nothing.
        EXPECT_TRUE(r.calls.empty()) << c.name << " ran " << r.calls.size();
    }
}

// These sizes pass the type checks but fail check_window_size. The reply is that function's text,
// and the host is never called. Negative zero keeps its sign in the message as -0.000000.
TEST(Dispatch, SizesOutsideTheSharedRuleNeverReachTheHost) {
    struct Case {
        const char* args;
        const char* text;
    } cases[] = {
        {R"({"width":0,"height":600})", "window size out of range: 0.000000 x 600.000000"},
        {R"({"width":-0.0,"height":600})", "window size out of range: -0.000000 x 600.000000"},
        {R"({"width":500,"height":0.999})", "window size out of range: 500.000000 x 0.999000"},
        {R"({"width":-5,"height":-5})", "window size out of range: -5.000000 x -5.000000"},
    };
    for (const auto& c : cases) {
        Recorder r;
        auto reply = dispatch_command("resize_window", args_of(c.args), r);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.value, c.text);
        EXPECT_TRUE(r.calls.empty()) << c.args;
    }
}

TEST(Commands, WindowSizeRule) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        double w, h;
        bool allowed;
    } cases[] = {
        {1, 1, true},         {500, 600, true},  {1e308, 1e308, true},  // upper limits are the platform's
        {0.9999, 600, false}, {500, 0, false},   {-0.0, 600, false},   {-1, -1, false},
        {nan, 600, false},    {500, nan, false}, {inf, 600, false},    {500, -inf, false},
    };
    for (const auto& c : cases) {
        const auto allowed = check_window_size(c.w, c.h);
        EXPECT_EQ(allowed.has_value(), c.allowed) << c.w << " x " << c.h;
        if (!allowed) {
            // rfind with start 0 can only match at index 0, so this checks that the error text
            // starts with the prefix.
            EXPECT_EQ(allowed.error().rfind("window size out of range: ", 0), 0u) << allowed.error();
        }
    }
    EXPECT_EQ(check_window_size(0.5, 2).error(), "window size out of range: 0.500000 x 2.000000");
}

TEST(Dispatch, PlatformErrorsComeBackWordedForThePage) {
    struct Case {
        const char* name;
        const char* args;
        // Captureless lambdas convert to plain function pointers, which lets each case's failure
        // setup sit in this aggregate array.
        void (*fail)(Recorder&);
        const char* text;
    } cases[] = {
        {"copy_to_clipboard", R"({"value":"x"})",
         [](Recorder& r) {
             // The host is called once, and its error comes back as fixed page text instead of the
             // raw error kind.
             r.copy_fails = std::unexpected(ClipboardError{.kind = ClipboardError::Kind::busy});
         },
         "剪贴板被其他程序占用，请稍后重试"},
        {"copy_to_clipboard", R"({"value":"x"})",
         [](Recorder& r) {
             // The refused clipboard format number, 13 here, is carried into the reply text.
             r.copy_fails =
                 std::unexpected(ClipboardError{.kind = ClipboardError::Kind::format_refused, .format = 13});
         },
         "写入剪贴板失败(格式 13)"},
        // The platform's own limit, past the shared rule.
        {"resize_window", R"({"width":40000,"height":46})",
         [](Recorder& r) {
             // A size error from the host is worded exactly like the shared rule's refusal, using
             // the width and height stored in the error.
             r.window_fails = std::unexpected(
                 WindowError{.kind = WindowError::Kind::size_out_of_range, .width = 40000, .height = 46});
         },
         "window size out of range: 40000.000000 x 46.000000"},
        {"set_always_on_top", R"({"flag":true})",
         [](Recorder& r) {
             // Positional init: after the kind come two zero sizes, then the failing call's name
             // and its code. The reply joins them as "<call> failed with error <code>".
             r.window_fails =
                 std::unexpected(WindowError{WindowError::Kind::system, 0, 0, "SetWindowPos", 1400});
         },
         "SetWindowPos failed with error 1400"},
        {"open_url", R"({"url":"ftp://x"})",
         [](Recorder& r) {
             r.link_fails = std::unexpected(LinkError{.kind = LinkError::Kind::scheme_refused});
         },
         "只允许打开 http/https 链接"},
        {"open_url", R"({"url":"https://x"})",
         [](Recorder& r) {
             r.link_fails = std::unexpected(LinkError{LinkError::Kind::launch_failed, 2});
         },
         "打开链接失败(代码 2)"},
    };
    for (const auto& c : cases) {
        Recorder r;
        c.fail(r);
        const auto reply = dispatch_command(c.name, args_of(c.args), r);
        EXPECT_FALSE(reply.ok) << c.text;
        EXPECT_EQ(reply.value, c.text);
        // Host failures happen after dispatch has made the call, unlike argument refusals, so
        // exactly one call is logged.
        EXPECT_EQ(r.calls.size(), 1u) << c.text;
    }
}

TEST(Commands, UrlFilterIsAPlainPrefixTest) {
    for (const char* ok : {"http://", "https://", "https://x.test/a?b", "http://localhost"})
        EXPECT_TRUE(url_scheme_allowed(ok)) << ok;
    for (const char* no : {"HTTP://x", "Https://x", "ftp://x", "mailto:a@b", "file:///etc/passwd",
                           "example.org", "", " https://x", "javascript:alert(1)", "https:/x"})
        EXPECT_FALSE(url_scheme_allowed(no)) << no;
}

// The mark must appear as contiguous characters somewhere in the name. Split by a space, it no
// longer counts.
TEST(Commands, PortableMarkInFileName) {
    EXPECT_TRUE(file_name_marks_portable("工具便携版.exe"));
    EXPECT_TRUE(file_name_marks_portable("便携"));
    EXPECT_FALSE(file_name_marks_portable("tarrowin.exe"));
    EXPECT_FALSE(file_name_marks_portable("便 携.exe"));
}

// save_file first asks the host for a path using the title and suggested name. It then replaces
// the file at that path with the text and replies with the path as a JSON string.
TEST(SaveFile, AsksWhereThenWritesTheTextThereAndAnswersThePath) {
    const char* args = R"({"title":"导出进度","name":"tarrowin-进度-2026-12-15.json","text":"{\"a\":true}"})";
    Recorder r;
    auto reply = dispatch_command("save_file", args_of(args), r);
    ASSERT_TRUE(reply.ok) << reply.value;
    EXPECT_EQ(json::parse(reply.value), "/home/u/tarrowin-进度.json");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"dialog:导出进度|tarrowin-进度-2026-12-15.json",
                                                 "write:/home/u/tarrowin-进度.json|{\"a\":true}"}));

    // Cancelled: null, nothing written.
    Recorder cancelled;
    // An empty optional means the dialog was cancelled. The reply is ok with null, and only the
    // dialog call is logged.
    cancelled.choice = std::optional<std::string>();
    reply = dispatch_command("save_file", args_of(args), cancelled);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.value, "null");
    EXPECT_EQ(cancelled.calls.size(), 1u);

    // A path the system gave in another encoding still answers valid JSON.
    Recorder latin;
    // 0xE9 alone is not valid UTF-8. The reply must still parse, so it carries the replacement
    // character (EF BF BD) while the file is written at the raw path.
    latin.choice = std::optional<std::string>("/home/u/caf\xE9.json");
    reply = dispatch_command("save_file", args_of(args), latin);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(json::parse(reply.value), "/home/u/caf\xEF\xBF\xBD.json");
    EXPECT_EQ(latin.calls.at(1), "write:/home/u/caf\xE9.json|{\"a\":true}") << "written where chosen";
}

// Dialog failures and write failures each get their own fixed prefix. System kinds append the
// failing call and the system's message, joined by ": ", while already_open and not_regular get
// fixed wording.
TEST(SaveFile, FailuresNameTheirReason) {
    const char* args = R"({"title":"导出进度","name":"p.json","text":"x"})";
    Recorder no_dialog;
    no_dialog.choice = std::unexpected(SaveDialogError{.kind = SaveDialogError::Kind::already_open});
    auto reply = dispatch_command("save_file", args_of(args), no_dialog);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "无法打开保存窗口：已有一个保存窗口打开");
    // A dialog failure stops save_file before replace_file, so only the dialog call is logged.
    EXPECT_EQ(no_dialog.calls.size(), 1u) << "nothing written";

    // The call that failed and the system's words for it, as the system gave them.
    no_dialog.choice = std::unexpected(
        SaveDialogError{SaveDialogError::Kind::system, "IFileSaveDialog::Show", "拒绝访问。 (0x80070005)"});
    reply = dispatch_command("save_file", args_of(args), no_dialog);
    EXPECT_EQ(reply.value, "无法打开保存窗口：IFileSaveDialog::Show: 拒绝访问。 (0x80070005)");

    Recorder full;
    full.write_fails =
        std::unexpected(FileWriteError{FileWriteError::Kind::system, "No space left on device"});
    reply = dispatch_command("save_file", args_of(args), full);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "保存失败：No space left on device");
    // The same Recorder is reused here, so its calls keep growing. Only the reply text is checked.
    full.write_fails = std::unexpected(FileWriteError{.kind = FileWriteError::Kind::not_regular});
    reply = dispatch_command("save_file", args_of(args), full);
    EXPECT_EQ(reply.value, "保存失败：不是普通文件");
}

// Arguments are checked before the dialog opens. A suggested name that fails
// suggested_file_name_allowed is refused with text containing "plain file name".
TEST(SaveFile, RefusedArgumentsOpenNoDialog) {
    struct Case {
        const char* args;
        const char* must_name;
    } cases[] = {
        {R"({"name":"p.json","text":"x"})", "title"},
        {R"({"title":"t","text":"x"})", "name"},
        {R"({"title":"t","name":"p.json"})", "text"},
        {R"({"title":"t","name":"p.json","text":{"a":true}})", "text"},
        {R"({"title":1,"name":"p.json","text":"x"})", "title"},
        {R"({"title":"t","name":"../p.json","text":"x"})", "plain file name"},
        {R"({"title":"t","name":"/etc/p.json","text":"x"})", "plain file name"},
        {R"({"title":"t","name":"C:\\p.json","text":"x"})", "plain file name"},
        {R"({"title":"t","name":"","text":"x"})", "plain file name"},
    };
    for (const auto& c : cases) {
        Recorder r;
        auto reply = dispatch_command("save_file", args_of(c.args), r);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_NE(reply.value.find(c.must_name), std::string::npos) << reply.value;
        EXPECT_TRUE(r.calls.empty()) << c.args;
    }
}

// Per these cases, a name must be non-empty and at most 255 chars, with 255 'a' passing and 256
// failing. It must not be "." or "..", and must not end in a dot or space. It must hold no path
// separators, none of : * ? " < > |, and no control characters. A leading dot is fine.
TEST(Commands, SuggestedFileNameRule) {
    const std::vector<std::string> allowed = {"tarrowin-进度-2026-12-15.json", "p", "a b.json", ".hidden",
                                              std::string(255, 'a')};
    for (const auto& ok : allowed) EXPECT_TRUE(suggested_file_name_allowed(ok)) << ok;
    // "a\x7f" and "b" are split into two literals because b is a hex digit. Written as one
    // literal, \x7fb would be read as a single escape.
    for (const char* no :
         {"", ".", "..", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\tb", "a\nb",
          "a\x7f"
          "b",
          "p.json.", "p.json "})
        EXPECT_FALSE(suggested_file_name_allowed(no)) << no;
    EXPECT_FALSE(suggested_file_name_allowed(std::string(256, 'a')));
}
