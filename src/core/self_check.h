// The self-check a player starts from the About dialog: a fixed list of checks run in the
// running program, their verdict rules, and the report "自检报告.txt" written beside the startup
// log. The page measures what only it can see (load time, the bridge round trip, local storage)
// and hands that over as the arguments of one command, run_self_check; the host adds its own
// checks through SelfCheckHost, writes the report and answers the verdict and the file's path.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/commands.h"
#include "core/platform.h"

namespace tarrowin {

inline constexpr std::string_view kSelfCheckCommand = "run_self_check";
inline constexpr std::string_view kSelfCheckReportName = "自检报告.txt";

enum class CheckVerdict { pass, warn, fail };

// The fixed list, in report order.
enum class CheckId { engine, page_load, bridge, clipboard, window, hotkeys, storage, memory };
inline constexpr CheckId kSelfChecks[] = {CheckId::engine,    CheckId::page_load, CheckId::bridge,
                                          CheckId::clipboard, CheckId::window,    CheckId::hotkeys,
                                          CheckId::storage,   CheckId::memory};

struct CheckResult {
    CheckId id;
    CheckVerdict verdict = CheckVerdict::pass;
    std::string summary;               // one line after the check's name
    std::vector<std::string> details;  // further lines of the report
};

// What the page measured, the arguments of run_self_check.
struct PageCheckFacts {
    double load_ms = 0;         // navigation start to the end of the load event
    double round_trip_ms = 0;   // the slowest of a few bridge calls
    std::string storage_error;  // empty when a scratch key could be written, read back and removed
    bool pinned = true;         // what the page's pin button shows
    std::string user_agent;
};

// The web engine: its name and version as the engine reports them, and which optional parts of
// its interface the program can use here.
struct EngineCheckFacts {
    std::string version;  // e.g. "WebView2 120.0.2210.91"; empty when it cannot be had
    std::string version_error;
    std::vector<std::pair<std::string, bool>> optional_features;
};

// The main window as the system sees it.
struct WindowCheckFacts {
    std::string styles;  // the system's own words for the report
    bool system_frame = false;
    bool taskbar_button = false;
    bool topmost = false;
    bool layered = false;       // a layered window draws the web view's transparent pixels opaque
    int width = 0, height = 0;  // device pixels
    double window_scale = 1;    // DPI ÷ 96 the window uses
    double monitor_scale = 1;   // DPI ÷ 96 of the monitor that holds it
    int monitor_width = 0, monitor_height = 0;  // device pixels; 0 when there is no monitor
};

struct MemoryCheckFacts {
    std::optional<std::uint64_t> host_bytes;
    std::optional<std::uint64_t> browser_bytes;
    int browser_processes = 0;
};

// What the clipboard held before the check wrote to it.
struct ClipboardContents {
    std::optional<std::string> text;
    // Every format on offer, in the platform's own names: Windows' standard formats as
    // "CF_UNICODETEXT" and the like, registered ones by their registered name; X11 targets by
    // their atom names ("UTF8_STRING", "text/html").
    std::vector<std::string> formats;
    // Whether text this program puts back stays on the clipboard after it exits. Windows keeps
    // the data itself; under X11 the owner serves it, so only a clipboard manager (or text that
    // was this program's already) keeps it.
    bool put_back_outlives_us = true;
};

// Whether a clipboard format holds plain text, or is bookkeeping that comes with any selection
// (X11's TARGETS, TIMESTAMP, MULTIPLE, SAVE_TARGETS; Windows' CF_LOCALE, which the system adds
// to every text): only such a clipboard can be written by the check and put back as it was. A
// rich copy (HTML, RTF, an image, files) also offers text; putting back the text alone would
// drop the rest, and so would a marker such as a password manager's
// "ExcludeClipboardContentFromMonitorProcessing".
[[nodiscard]] bool is_plain_text_clipboard_format(std::string_view format);
// The formats the check would lose, in the order offered.
[[nodiscard]] std::vector<std::string> formats_not_plain_text(const std::vector<std::string>& formats);

// The hotkeys as registration left them, kept for the self-check (register_hotkeys and
// log_hotkeys_unavailable note them).
struct HotkeyCheckFacts {
    bool attempted = false;
    std::string unavailable;  // why the platform has no global hotkeys at all
    std::vector<std::string> registered;
    std::vector<std::string> failed;  // "combination（what）: reason"
    std::string limited{};            // why the registered ones see only some of the keys typed (XWayland)
};
void note_hotkeys_registered(std::vector<std::string> registered, std::vector<std::string> failed);
void note_hotkeys_unavailable(std::string why);
void note_hotkeys_limited(std::string why);
[[nodiscard]] HotkeyCheckFacts noted_hotkeys();

// The platform's half of the checks, for the window the page lives in.
class SelfCheckHost {
public:
    virtual ~SelfCheckHost() = default;
    virtual EngineCheckFacts engine() = 0;
    [[nodiscard]] virtual std::expected<ClipboardContents, ClipboardError> read_clipboard() = 0;
    // Empties the clipboard (after a check on a clipboard that held nothing).
    [[nodiscard]] virtual ClipboardResult clear_clipboard() = 0;
    virtual std::optional<WindowCheckFacts> window() = 0;
    virtual MemoryCheckFacts memory() = 0;
    // Windows' Notepad of older systems wants a byte-order mark and CR LF line ends.
    [[nodiscard]] virtual bool report_for_notepad() const { return false; }
};

// The verdict rules, one per check.
CheckResult check_engine(const EngineCheckFacts& f);
CheckResult check_page_load(double load_ms);
CheckResult check_bridge(double round_trip_ms);
CheckResult check_window(const std::optional<WindowCheckFacts>& f, bool pinned);
CheckResult check_hotkeys(const HotkeyCheckFacts& f);
CheckResult check_storage(std::string_view storage_error);
CheckResult check_memory(const MemoryCheckFacts& f);
// The clipboard round trip through `host` (the same copy the page's coordinates use): write a
// probe, read it back, compare, then put the player's text back (or empty a clipboard that held
// none). It runs only on a clipboard that is empty or offers plain text alone, and only where the
// text put back outlives this program: otherwise nothing is touched, and the check says it was
// not run and why.
CheckResult check_clipboard(CommandHost& host, SelfCheckHost& probe, const LocalTime& now);

// The worst verdict of all.
CheckVerdict overall_verdict(const std::vector<CheckResult>& results);

struct ReportHeader {
    LocalTime time{};
    std::string version;
    std::optional<std::string> exe_path;
    std::optional<std::string> log_path;
    std::string user_agent;
};
// The report: a header, the overall verdict, then one block per check. Lines end in LF, or in
// CR LF after a byte-order mark for Notepad.
std::string format_self_check_report(const ReportHeader& header, const std::vector<CheckResult>& results,
                                     bool for_notepad);

// The places the report may go: the startup log's places, in the log's order, with the report's
// name; it goes to the first whose folder can be made and where the file can be written.
[[nodiscard]] std::expected<std::string, std::string> write_self_check_report(Platform& p,
                                                                              std::string_view text);

// run_self_check: reads the page's facts from `args` (rejecting what is missing or mistyped,
// like every command), runs the host's checks, writes the report and answers
// {"verdict": "…", "level": "pass"|"warn"|"fail", "summary": "…", "path": "…" or null,
//  "error": "…" (only without a path)}.
// Files, time and the log are those of `p`, or of the registered platform.
CommandReply run_self_check(const nlohmann::json& args, CommandHost& host, Platform* given = nullptr);

}  // namespace tarrowin
