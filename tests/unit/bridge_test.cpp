// The bridge handler: every message text the page (or anything else) may send gets a reply
// that parses as JSON, and only well-formed messages of the app origin reach the host.
#include <gtest/gtest.h>

#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/host_messages.h"

using namespace tarrowin;
using nlohmann::json;

namespace {

// A host that appends one string per call to `calls`, in call order, so a test can compare the
// list with what it expects and prove that nothing ran when the list is empty. Every method
// reports success, apart from choose_save_path, which returns an empty optional.
struct RecordingHost : WindowHost {
    std::vector<std::string> calls;
    // The default facts are what the well-formed "monitor" case expects back as JSON;
    // MonitorFactsOrNull replaces them, nullopt included, before sending its message.
    std::optional<MonitorFacts> facts = MonitorFacts{2560, 1440, 2};
    ClipboardResult copy_to_clipboard(const std::string& v) override {
        calls.push_back("copy:" + v);
        return {};
    }
    void close_window() override { calls.push_back("close"); }
    WindowResult resize_window(double w, double h) override {
        // std::to_string prints a double with six decimals, so a width of 898.5 is recorded as
        // "resize:898.500000x600.000000", which is the text the resize cases spell out.
        calls.push_back("resize:" + std::to_string(w) + "x" + std::to_string(h));
        return {};
    }
    std::expected<void, LinkError> open_url(const std::string& u) override {
        calls.push_back("open:" + u);
        return {};
    }
    WindowResult set_always_on_top(bool f) override {
        calls.push_back(f ? "pin:1" : "pin:0");
        return {};
    }
    bool is_portable() override {
        // Returns true, so the "is_portable" case expects the reply value "true" as well as the
        // recorded call.
        calls.push_back("portable");
        return true;
    }
    std::optional<MonitorFacts> monitor() override {
        calls.push_back("monitor");
        return facts;
    }
    void begin_drag() override { calls.push_back("drag"); }
    void begin_resize(WindowEdge e) override {
        // The edge is recorded as its integer value; the cases show that "n" arrives as 0, "w" as
        // 3 and "se" as 6.
        calls.push_back("resize-edge:" + std::to_string(static_cast<int>(e)));
    }
    SaveChoice choose_save_path(const SaveDialogRequest& r) override {
        calls.push_back("dialog:" + r.suggested_name);
        // An empty optional: the dialog ends with no path chosen.
        return std::optional<std::string>();
    }
    std::expected<void, FileWriteError> replace_file(const std::string& path, std::string_view) override {
        calls.push_back("write:" + path);
        return {};
    }
};

// The shipped dispatch_command wrapped as a Dispatcher, so check() and the direct calls can pass
// it where a Dispatcher is taken.
const Dispatcher kShipped = [](std::string_view n, const json& a, CommandHost& h) {
    return dispatch_command(n, a, h);
};

using Calls = std::vector<std::string>;

// What a reply must look like: `ok` with `value` (JSON text), or an error containing `error`.
struct Case {
    // The raw message text, passed as-is, so it may be invalid JSON, invalid UTF-8 or hold NUL
    // bytes.
    std::string text;
    bool from_app_origin;
    // Compared after parsing, so "1" matches the number 1 and "null" requires a null id.
    const char* id;  // JSON text of the id the reply must carry
    bool ok;
    // When `ok`, JSON text that must equal the reply's value after parsing; otherwise a fragment
    // that must occur somewhere in the error string.
    std::string value_or_error;
    // The host calls expected, in order; empty means the message must not reach the host at all.
    Calls calls;
};

// The value is spliced in unescaped, so a case can put any bytes into the args, even ones that
// break the JSON; the length of copy_message("\"\"") also sets the near-limit case's size.
std::string copy_message(const std::string& value_json) {
    return R"({"id":1,"kind":"invoke","cmd":"copy_to_clipboard","args":{"value":)" + value_json + "}}";
}

// The width is spliced in as raw text, so spellings such as "NaN", "1e400" or "-0" reach the JSON
// parser exactly as written.
std::string resize_message(const char* width) {
    return std::string(R"({"id":1,"kind":"invoke","cmd":"resize_window","args":{"width":)") + width +
           R"(,"height":600}})";
}

// Gives 2 × depth bytes: nested_arrays(3) is "[[[]]]", and nested_arrays(100000) is 200000 bytes
// nesting 100000 levels deep.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Runs one case and checks the reply's shape, id, outcome and what the host saw.
void check(const Case& c, const Dispatcher& dispatch = kShipped) {
    // Texts over 200 bytes, such as the 1 MiB copy, are cut to their first 200 bytes plus their
    // size, so a failure message stays readable.
    SCOPED_TRACE(c.text.size() > 200
                     ? c.text.substr(0, 200) + "… (" + std::to_string(c.text.size()) + " bytes)"
                     : c.text);
    RecordingHost host;
    // The overload without host messages, which returns the reply text itself rather than an
    // optional.
    const std::string reply = handle_bridge_message(c.text, c.from_app_origin, dispatch, host);
    const json r = json::parse(reply, nullptr, false);
    ASSERT_TRUE(r.is_object()) << "reply is not a JSON object: " << reply;
    // Exactly three keys: id, ok, and one of value or error.
    EXPECT_EQ(r.size(), 3u) << reply;
    EXPECT_EQ(r["id"], json::parse(c.id)) << reply;
    ASSERT_TRUE(r["ok"].is_boolean()) << reply;
    EXPECT_EQ(r["ok"], c.ok) << reply;
    if (c.ok) {
        ASSERT_TRUE(r.contains("value")) << reply;
        EXPECT_EQ(r["value"], json::parse(c.value_or_error)) << reply;
    } else {
        ASSERT_TRUE(r["error"].is_string()) << reply;
        // A substring test, so the expected text may be only a prefix or a fragment of the error.
        EXPECT_NE(r["error"].get<std::string>().find(c.value_or_error), std::string::npos) << reply;
    }
    // Checked for failures too: an empty list shows the message was refused before the host ran
    // anything.
    EXPECT_EQ(host.calls, c.calls);
}

}  // namespace

// A leading BOM and surrounding whitespace are accepted, and a message without an id still runs,
// with null as the reply's id.
TEST(Bridge, WellFormedMessagesRunAndAnswer) {
    const Case cases[] = {
        {copy_message(R"("1016,1904,-756")"), true, "1", true, "null", {"copy:1016,1904,-756"}},
        {copy_message(R"("昆仑虚 \u8def\u7ebf")"), true, "1", true, "null", {"copy:昆仑虚 路线"}},
        {R"({"id":2,"kind":"invoke","cmd":"is_portable"})", true, "2", true, "true", {"portable"}},
        {R"({"id":3,"kind":"invoke","cmd":"close_window","args":null})", true, "3", true, "null", {"close"}},
        {R"({"id":4,"kind":"invoke","cmd":"set_always_on_top","args":{"flag":true},"extra":[1]})",
         true,
         "4",
         true,
         "null",
         {"pin:1"}},
        {R"({"id":5,"kind":"invoke","cmd":"open_url","args":{"url":"https://example.org/"}})",
         true,
         "5",
         true,
         "null",
         {"open:https://example.org/"}},
        {R"({"id":6,"kind":"monitor"})",
         true,
         "6",
         true,
         R"({"size":{"width":2560,"height":1440},"scaleFactor":2})",
         {"monitor"}},
        {R"({"id":7,"kind":"drag"})", true, "7", true, "null", {"drag"}},
        {R"({"kind":"drag"})", true, "null", true, "null", {"drag"}},  // what the Linux drag script posts
        {"\xEF\xBB\xBF {\"id\":8,\"kind\":\"drag\"} \n", true, "8", true, "null", {"drag"}},
        // what the edge-resize script posts (shell/edge_resize.js)
        {R"({"kind":"resize","edge":"w"})", true, "null", true, "null", {"resize-edge:3"}},
        {R"({"kind":"resize","edge":"se"})", true, "null", true, "null", {"resize-edge:6"}},
        {R"({"id":9,"kind":"resize","edge":"n"})", true, "9", true, "null", {"resize-edge:0"}},
    };
    for (const auto& c : cases) check(c);
}

TEST(Bridge, MissingOrMistypedKeysRunNothing) {
    // The last case builds its std::string with an explicit length of 24 so that the embedded NUL
    // stays in the text rather than ending it.
    const Case cases[] = {
        {R"({"id":10})", true, "10", false, "no kind", {}},
        {R"({"id":11,"kind":null})", true, "11", false, "kind is not a string", {}},
        {R"({"id":12,"kind":["invoke"]})", true, "12", false, "kind is not a string", {}},
        {R"({"id":13,"kind":"invoke"})", true, "13", false, "no string cmd", {}},
        {R"({"id":14,"kind":"invoke","cmd":7})", true, "14", false, "no string cmd", {}},
        {R"({"id":15,"kind":"invoke","cmd":null,"args":{}})", true, "15", false, "no string cmd", {}},
        {R"({"id":16,"kind":"invoke","cmd":"copy_to_clipboard","args":{}})",
         true,
         "16",
         false,
         "command copy_to_clipboard missing required key value",
         {}},
        {R"({"id":17,"kind":"invoke","cmd":"copy_to_clipboard","args":{"value":5}})",
         true,
         "17",
         false,
         "invalid args `value` for command `copy_to_clipboard`: expected a string",
         {}},
        {R"({"id":18,"kind":"invoke","cmd":"set_always_on_top","args":{"flag":"true"}})",
         true,
         "18",
         false,
         "invalid args `flag`",
         {}},
        // args present but not an object
        {R"({"id":19,"kind":"invoke","cmd":"close_window","args":[]})",
         true,
         "19",
         false,
         "invalid args for command `close_window`: expected an object",
         {}},
        {R"({"id":20,"kind":"invoke","cmd":"close_window","args":"{}"})",
         true,
         "20",
         false,
         "expected an object",
         {}},
        {R"({"id":21,"kind":"invoke","cmd":"close_window","args":0})",
         true,
         "21",
         false,
         "expected an object",
         {}},
        {R"({"id":22,"kind":"invoke","cmd":"close_window","args":false})",
         true,
         "22",
         false,
         "expected an object",
         {}},
        // unknown kinds and commands
        {R"({"id":23,"kind":"INVOKE","cmd":"close_window"})",
         true,
         "23",
         false,
         "unknown bridge message kind: INVOKE",
         {}},
        {R"({"id":24,"kind":""})", true, "24", false, "unknown bridge message kind", {}},
        {R"({"id":31,"kind":"resize"})", true, "31", false, "resize message has no window edge", {}},
        {R"({"id":32,"kind":"resize","edge":"x"})",
         true,
         "32",
         false,
         "resize message has no window edge",
         {}},
        {R"({"id":33,"kind":"resize","edge":"NW"})",
         true,
         "33",
         false,
         "resize message has no window edge",
         {}},
        {R"({"id":34,"kind":"resize","edge":3})", true, "34", false, "resize message has no window edge", {}},
        {R"({"id":25,"kind":"invoke","cmd":"nope"})", true, "25", false, "command nope not found", {}},
        {R"({"id":26,"kind":"invoke","cmd":"plugin:window|close"})", true, "26", false, "not found", {}},
        // not an object, or not JSON at all
        {"[1,2]", true, "null", false, "not a JSON object", {}},
        {R"("drag")", true, "null", false, "not a JSON object", {}},
        {"null", true, "null", false, "not a JSON object", {}},
        {"", true, "null", false, "not JSON", {}},
        {R"({"id":27,"kind":"drag")", true, "null", false, "not JSON", {}},
        {"{'id':28,'kind':'drag'}", true, "null", false, "not JSON", {}},
        {R"({"id":29,"kind":"drag"} {"kind":"drag"})", true, "null", false, "not JSON", {}},
        {std::string("{\"id\":30,\0\"kind\":\"drag\"}", 24), true, "null", false, "not JSON", {}},
    };
    for (const auto& c : cases) check(c);
}

// The origin refusal wins over every other outcome, the not-JSON text and the 100000-deep nesting
// included, yet the reply still carries the numeric id of text that parses as an object.
TEST(Bridge, PagesOutsideTheAppOriginAreRefusedBeforeAnythingRuns) {
    const Case cases[] = {
        {R"({"id":1,"kind":"invoke","cmd":"close_window"})",
         false,
         "1",
         false,
         std::string(kBridgeRefused),
         {}},
        {copy_message(R"("x")"), false, "1", false, std::string(kBridgeRefused), {}},
        {R"({"id":2,"kind":"monitor"})", false, "2", false, std::string(kBridgeRefused), {}},
        {R"({"id":3,"kind":"drag"})", false, "3", false, std::string(kBridgeRefused), {}},
        {R"({"id":4,"kind":"bogus"})", false, "4", false, std::string(kBridgeRefused), {}},
        {"not json", false, "null", false, std::string(kBridgeRefused), {}},
        {nested_arrays(100000), false, "null", false, std::string(kBridgeRefused), {}},
    };
    for (const auto& c : cases) check(c);
}

TEST(Bridge, TextThatIsNotUtf8IsRefusedAndTheReplyStaysValid) {
    // Bad UTF-8 anywhere, even after a readable id, fails the whole text as not JSON with a null
    // id, so no key is read from it.
    const Case cases[] = {
        {copy_message("\"\xFF\""), true, "null", false, "not JSON", {}},
        {copy_message("\"ab\xC0\xAF\""), true, "null", false, "not JSON", {}},    // overlong '/'
        {copy_message("\"\xED\xA0\x80\""), true, "null", false, "not JSON", {}},  // a UTF-16 surrogate
        {copy_message("\"\xE6\x98\""), true, "null", false, "not JSON", {}},      // cut short
        {copy_message(R"("\ud800")"), true, "null", false, "not JSON", {}},       // lone escaped surrogate
        {"{\"id\":1,\"kind\":\"dr\xFE"
         "ag\"}",
         true,
         "null",
         false,
         "not JSON",
         {}},
        {"\xFF{\"id\":1,\"kind\":\"drag\"}", true, "null", false, "not JSON", {}},
        {"{\"id\":1,\"ki\xF0\x9F\x98nd\":\"drag\"}", true, "null", false, "not JSON", {}},
    };
    for (const auto& c : cases) check(c);
}

TEST(Bridge, OversizedAndDeeplyNestedTextIsRefusedUnparsed) {
    // A 1 MiB value is accepted, so the size limit lies above it; near_limit is sized so
    // copy_message("\"" + near_limit + "\"") is exactly kMaxBridgeMessageBytes long, and one more
    // 'b' makes it a byte too large.
    const std::string mib(1 << 20, 'a');
    const std::string near_limit(kMaxBridgeMessageBytes - copy_message("\"\"").size(), 'b');
    // Nesting counts the message object and args: nested_arrays(kMaxBridgeNesting - 2) as the
    // value brings the total to exactly the limit and fails only on its type, while one level more
    // is refused.
    const Case cases[] = {
        {copy_message("\"" + mib + "\""), true, "1", true, "null", {"copy:" + mib}},
        {copy_message("\"" + near_limit + "\""), true, "1", true, "null", {"copy:" + near_limit}},
        {copy_message("\"" + near_limit + "b\""), true, "null", false, "bridge message too large", {}},
        {std::string(kMaxBridgeMessageBytes + 1, ' '), true, "null", false, "bridge message too large", {}},
        {nested_arrays(100000), true, "null", false, "nested deeper than", {}},
        {std::string(100000, '['), true, "null", false, "nested deeper than", {}},
        {std::string(100000, '{'), true, "null", false, "nested deeper than", {}},
        {copy_message(nested_arrays(100000 - 10)), true, "null", false, "nested deeper than", {}},
        // The message object and args take two levels; 30 more still parse.
        {copy_message(nested_arrays(kMaxBridgeNesting - 2)), true, "1", false, "invalid args `value`", {}},
        {copy_message(nested_arrays(kMaxBridgeNesting - 1)), true, "null", false, "nested deeper than", {}},
        // Brackets inside strings are text, not nesting.
        {copy_message("\"" + std::string(100000, '[') + "\""),
         true,
         "1",
         true,
         "null",
         {"copy:" + std::string(100000, '[')}},
        {copy_message("\"\\\"" + std::string(40, '{') + "\""),
         true,
         "1",
         true,
         "null",
         {"copy:\"" + std::string(40, '{')}},
    };
    for (const auto& c : cases) check(c);
}

TEST(Bridge, ResizeNumbersOutsideTheSharedRule) {
    // "-0" parses as the integer 0 and prints without a sign, "-0.0" as a double that keeps it;
    // numbers beyond a double fail parsing, so their replies carry a null id, while range failures
    // keep id 1.
    const Case cases[] = {
        {resize_message("898.5"), true, "1", true, "null", {"resize:898.500000x600.000000"}},
        {resize_message("1"), true, "1", true, "null", {"resize:1.000000x600.000000"}},
        // Finite and at least 1: the platform's own upper limit decides the rest.
        {resize_message("1e308"),
         true,
         "1",
         true,
         "null",
         {"resize:" + std::to_string(1e308) + "x600.000000"}},
        {resize_message("1e400"), true, "null", false, "not JSON", {}},  // beyond a double
        {resize_message("-1e400"), true, "null", false, "not JSON", {}},
        {resize_message("NaN"), true, "null", false, "not JSON", {}},
        {resize_message("Infinity"), true, "null", false, "not JSON", {}},
        {resize_message("-0"), true, "1", false, "window size out of range: 0.000000 x 600.000000", {}},
        {resize_message("-0.0"), true, "1", false, "window size out of range: -0.000000 x 600.000000", {}},
        {resize_message("0.9999"), true, "1", false, "window size out of range", {}},
        {resize_message("2.2250738585072014e-308"), true, "1", false, "window size out of range", {}},
        {resize_message("-1e308"), true, "1", false, "window size out of range", {}},
        // What JSON.stringify makes of NaN and of 1e308 * 10 in the page.
        {resize_message("null"), true, "1", false, "invalid args `width` for command `resize_window`", {}},
        {resize_message("\"NaN\""), true, "1", false, "invalid args `width`", {}},
    };
    for (const auto& c : cases) check(c);
}

TEST(Bridge, TheReplyCarriesTheIdOnlyWhenItIsANumber) {
    // Any number counts as an id, negative, fractional or 18446744073709551615 alike; a non-number
    // id still lets the message run, but the reply's id is null.
    const Case cases[] = {
        {R"({"id":7,"kind":"drag"})", true, "7", true, "null", {"drag"}},
        {R"({"id":0,"kind":"drag"})", true, "0", true, "null", {"drag"}},
        {R"({"id":-3,"kind":"drag"})", true, "-3", true, "null", {"drag"}},
        {R"({"id":1.5,"kind":"drag"})", true, "1.5", true, "null", {"drag"}},
        {R"({"id":18446744073709551615,"kind":"drag"})",
         true,
         "18446744073709551615",
         true,
         "null",
         {"drag"}},
        {R"({"id":"7","kind":"drag"})", true, "null", true, "null", {"drag"}},
        {R"({"id":true,"kind":"drag"})", true, "null", true, "null", {"drag"}},
        {R"({"id":[7],"kind":"drag"})", true, "null", true, "null", {"drag"}},
        {R"({"id":{"n":7},"kind":"drag"})", true, "null", true, "null", {"drag"}},
        {R"({"id":null,"kind":"drag"})", true, "null", true, "null", {"drag"}},
        {R"({"id":1e400,"kind":"drag"})", true, "null", false, "not JSON", {}},
        // errors carry the id too
        {R"({"id":9,"kind":"invoke","cmd":"nope"})", true, "9", false, "not found", {}},
        {R"({"id":10,"kind":5})", true, "10", false, "kind", {}},
    };
    for (const auto& c : cases) check(c);
}

TEST(Bridge, MonitorFactsOrNull) {
    // These replies are compared as a whole object, without check(), so the exact three-key shape
    // is checked for each set of facts.
    struct MonitorCase {
        std::optional<MonitorFacts> facts;
        const char* value;
    } cases[] = {
        {MonitorFacts{1920, 1080, 1}, R"({"size":{"width":1920,"height":1080},"scaleFactor":1})"},
        {MonitorFacts{3840, 2160, 1.25}, R"({"size":{"width":3840,"height":2160},"scaleFactor":1.25})"},
        {std::nullopt, "null"},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        // With nullopt the reply is still ok, with a null value.
        host.facts = c.facts;
        const json r =
            json::parse(handle_bridge_message(R"({"id":3,"kind":"monitor"})", true, kShipped, host));
        EXPECT_EQ(r, json({{"id", 3}, {"ok", true}, {"value", json::parse(c.value)}}));
        EXPECT_EQ(host.calls, Calls{"monitor"});
    }
}

// Each dispatcher here ignores the host, so every case expects no host calls; what is checked is
// how a bad answer or an exception becomes a valid error reply.
TEST(Bridge, WhateverTheDispatcherDoesTheReplyIsValidJson) {
    const std::string invoke = R"({"id":4,"kind":"invoke","cmd":"anything","args":{"a":1}})";
    struct DispatchCase {
        const char* what;
        Dispatcher dispatch;
        bool ok;
        const char* value_or_error;
    } cases[] = {
        {"passes name and args",
         [](std::string_view n, const json& a, CommandHost&) {
             return CommandReply{true, json({{"name", std::string(n)}, {"args", a}}).dump()};
         },
         true, R"({"name":"anything","args":{"a":1}})"},
        {"error text not UTF-8",
         [](std::string_view, const json&, CommandHost&) {
             // The expected error holds U+FFFD (EF BF BD) after the prefix; the substring test
             // only shows a replacement character follows the prefix, not how many the GBK bytes
             // became.
             return CommandReply{false, "系统错误 \xC4\xE3\xBA\xC3"};  // GBK bytes
         },
         false, "系统错误 \xEF\xBF\xBD"},
        {"value text not JSON",
         [](std::string_view, const json&, CommandHost&) {
             // A value that does not parse turns an ok reply into an error reply.
             return CommandReply{true, "{oops"};
         },
         false, "command anything answered a value that is not JSON"},
        {"value text not UTF-8",
         [](std::string_view, const json&, CommandHost&) {
             return CommandReply{true, "\"\xFF\""};
         },
         false, "not JSON"},
        {"throws",
         [](std::string_view, const json&, CommandHost&) -> CommandReply {
             throw std::runtime_error("disk on fire");
         },
         false, "bridge call failed: disk on fire"},
        {"throws a JSON error",
         [](std::string_view, const json& a, CommandHost&) -> CommandReply {
             return {true, a.at("missing").dump()};
         },
         false, "bridge call failed: [json.exception.out_of_range.403]"},
        {"runs out of memory",
         [](std::string_view, const json&, CommandHost&) -> CommandReply { throw std::bad_alloc(); }, false,
         "out of memory"},
        {"throws something else",
         [](std::string_view, const json&, CommandHost&) -> CommandReply { throw 42; }, false,
         "unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        check({invoke, true, "4", c.ok, c.value_or_error, {}}, c.dispatch);
    }
}

TEST(Bridge, TheListenCallIsHeldUntilAHostMessageComesAndOnlyForTheAppOrigin) {
    RecordingHost host;
    std::vector<std::string> sent;
    // The callback is where answers to held "listen" calls go; collecting them in `sent` shows
    // when and with what each held call was answered.
    HostMessages messages([&](const std::string& answer) { sent.push_back(answer); });
    const std::string listen = R"({"id":9,"kind":"listen"})";

    // Without host messages, "listen" is a kind like any unknown one.
    check({listen, true, "9", false, "unknown bridge message kind: listen", {}});
    // Another origin is refused before anything is held.
    EXPECT_EQ(
        json::parse(
            handle_bridge_message(listen, false, kShipped, host, messages, messages.document()).value()),
        json::parse(R"({"id":9,"ok":false,"error":"bridge refused: page is not of the app origin"})"));
    EXPECT_FALSE(messages.holding_call());
    // Every other message is answered at once, as before.
    EXPECT_EQ(handle_bridge_message(R"({"id":1,"kind":"drag"})", true, kShipped, host, messages,
                                    messages.document()),
              R"({"id":1,"ok":true,"value":null})");

    // nullopt from the six-argument overload means no reply now: the call is held, to be answered
    // later through the callback.
    EXPECT_EQ(handle_bridge_message(listen, true, kShipped, host, messages, messages.document()),
              std::nullopt);
    EXPECT_TRUE(messages.holding_call());
    EXPECT_TRUE(sent.empty());
    // Posting answers the held call with its own id (9) and the name and value as an object, then
    // releases it.
    messages.post("notice", "热键被占用");
    EXPECT_EQ(
        sent,
        (std::vector<std::string>{R"({"id":9,"ok":true,"value":{"name":"notice","value":"热键被占用"}})"}));
    // Only the drag reached the host: listening and posting never touch it.
    EXPECT_EQ(host.calls, (Calls{"drag"}));

    // A call the adapter took in before a new document started, answered after: neither held nor
    // answered, so the new document's own call is the one the next message goes to.
    const unsigned old_document = messages.document();
    // Starts a new document; a "listen" stamped with the old document number is then dropped,
    // neither held nor answered.
    messages.page_started();
    EXPECT_EQ(handle_bridge_message(listen, true, kShipped, host, messages, old_document), std::nullopt);
    EXPECT_FALSE(messages.holding_call());
    EXPECT_EQ(handle_bridge_message(R"({"id":1,"kind":"listen"})", true, kShipped, host, messages,
                                    messages.document()),
              std::nullopt);
    EXPECT_TRUE(messages.holding_call());
    messages.post("notice", "新页面");
    // The post went to the new document's call (id 1), not to the dropped one.
    EXPECT_EQ(sent.back(), R"({"id":1,"ok":true,"value":{"name":"notice","value":"新页面"}})");
}
