/*
 * Runs the self-check command. It reads the page's measured facts from the call's arguments, then
 * runs each check in kSelfChecks order against the SelfCheckHost probe, the command host and the
 * hotkey facts noted earlier. It formats a report, writes it beside the first usable log location,
 * logs the outcome, and answers the page with a JSON verdict. Each check yields a CheckResult of
 * pass, warn or fail, and the overall verdict is the worst of them. The note_hotkeys_* functions
 * record the hotkey facts under a mutex, and the check copies them only when it runs.
 */
#include "core/self_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/assets.h"
#include "core/config.h"
#include "core/log.h"
#include "core/messages.h"

namespace tarrowin {
namespace {

using nlohmann::json;

// Thresholds of the verdicts. The page loads from memory: a few hundred milliseconds on an
// ordinary machine, seconds only when the engine or the machine is in trouble.
constexpr double kLoadSlowMs = 3000, kLoadFailMs = 15000;
// A bridge call is one message each way on the same machine: well below a frame normally.
constexpr double kRoundTripSlowMs = 200, kRoundTripFailMs = 2000;
// The host alone stays far below this; the engine's processes together (browser, renderer,
// GPU, utilities) use a few hundred MiB for this page.
constexpr std::uint64_t kHostMemoryHigh = std::uint64_t{512} << 20;
// Shifting by 20 multiplies by 1,048,576, so the two limits are 512 MiB and 2048 MiB.
constexpr std::uint64_t kBrowserMemoryHigh = std::uint64_t{2048} << 20;

// Guards g_hotkeys. The note functions write it from whichever thread registers hotkeys, and
// noted_hotkeys copies it out under the same lock.
std::mutex g_hotkeys_mutex;
HotkeyCheckFacts g_hotkeys;

CheckResult result(CheckId id, CheckVerdict v, std::string summary, std::vector<std::string> details = {}) {
    return {id, v, std::move(summary), std::move(details)};
}

// A time measure the page gives: a finite number, not below zero.
bool measured(double ms) { return std::isfinite(ms) && ms >= 0; }

// Example with the page-load limits of 3000 and 15000: 2500 passes, 3000 warns because the bounds
// are inclusive, and 15000 fails. A NaN, infinite or negative time warns with the not-measured
// text instead of failing.
CheckResult timed(CheckId id, double ms, double slow, double fail) {
    if (!measured(ms)) return result(id, CheckVerdict::warn, std::string(kCheckNotMeasured));
    const CheckVerdict v = ms >= fail   ? CheckVerdict::fail
                           : ms >= slow ? CheckVerdict::warn
                                        : CheckVerdict::pass;
    return result(id, v, check_time_text(ms, v));
}

// Thrown only inside this file, to stop reading a rejected call (as in commands.cpp).
struct Rejected {
    // The text that becomes the command's reply when the arguments are rejected.
    std::string text;
};

// Throws Rejected naming the missing key. Only run_self_check catches it.
const json& arg(const json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end())
        throw Rejected{"command " + std::string(kSelfCheckCommand) + " missing required key " + key};
    return *it;
}

[[noreturn]] void type_error(const char* key, const char* want) {
    throw Rejected{"invalid args `" + std::string(key) + "` for command `" + std::string(kSelfCheckCommand) +
                   "`: expected " + want};
}

// Only JSON numbers are accepted; the string "12" is rejected rather than converted. JSON integers
// are read as doubles.
double number_arg(const json& args, const char* key) {
    const json& v = arg(args, key);
    if (!v.is_number()) type_error(key, "a number");
    return v.get<double>();
}

std::string string_arg(const json& args, const char* key) {
    const json& v = arg(args, key);
    if (!v.is_string()) type_error(key, "a string");
    return v.get<std::string>();
}

bool bool_arg(const json& args, const char* key) {
    const json& v = arg(args, key);
    if (!v.is_boolean()) type_error(key, "a boolean");
    return v.get<bool>();
}

// Every key is required. The first key that is missing or has the wrong type stops the reading,
// and its text becomes the reply.
PageCheckFacts page_facts(const json& args) {
    PageCheckFacts f;
    f.load_ms = number_arg(args, "load_ms");
    f.round_trip_ms = number_arg(args, "round_trip_ms");
    f.storage_error = string_arg(args, "storage_error");
    f.pinned = bool_arg(args, "pinned");
    f.user_agent = string_arg(args, "user_agent");
    return f;
}

// Indexes n by each verdict's integer value, so every verdict's value must lie from 0 to 2.
std::string counts_text(const std::vector<CheckResult>& results) {
    int n[3] = {0, 0, 0};
    for (const auto& r : results) ++n[static_cast<int>(r.verdict)];
    return check_counts_text(n[0], n[1], n[2]);
}

}  // namespace

// A fresh registration clears any earlier unavailable reason and replaces both lists. An earlier
// limited note is kept.
void note_hotkeys_registered(std::vector<std::string> registered, std::vector<std::string> failed) {
    const std::lock_guard lock(g_hotkeys_mutex);
    g_hotkeys.attempted = true;
    g_hotkeys.unavailable.clear();
    g_hotkeys.registered = std::move(registered);
    g_hotkeys.failed = std::move(failed);
}

void note_hotkeys_unavailable(std::string why) {
    const std::lock_guard lock(g_hotkeys_mutex);
    // The whole record is replaced, so nothing from an earlier registration survives, and the
    // check reports only this reason.
    g_hotkeys = {true, std::move(why), {}, {}};
}

// Adds only a note: with no failures, check_hotkeys turns its pass into a warn when this is set.
void note_hotkeys_limited(std::string why) {
    const std::lock_guard lock(g_hotkeys_mutex);
    g_hotkeys.limited = std::move(why);
}

HotkeyCheckFacts noted_hotkeys() {
    const std::lock_guard lock(g_hotkeys_mutex);
    return g_hotkeys;
}

// An empty version means the engine's version could not be read, and that fails the check. Each
// feature name is appended with a leading space, which substr(1) drops. For example, {a present, b
// absent, c present} gives "a c" and "b", and the verdict warns because something is lacking.
CheckResult check_engine(const EngineCheckFacts& f) {
    if (f.version.empty())
        return result(CheckId::engine, CheckVerdict::fail, check_engine_no_version(f.version_error));
    std::string have, lack;
    for (const auto& [name, present] : f.optional_features) (present ? have : lack) += " " + name;
    std::vector<std::string> details;
    if (!have.empty()) details.push_back(check_engine_has(have.substr(1)));
    if (!lack.empty()) details.push_back(check_engine_lacks(lack.substr(1)));
    return result(CheckId::engine, lack.empty() ? CheckVerdict::pass : CheckVerdict::warn, f.version,
                  std::move(details));
}

CheckResult check_page_load(double load_ms) {
    return timed(CheckId::page_load, load_ms, kLoadSlowMs, kLoadFailMs);
}

CheckResult check_bridge(double round_trip_ms) {
    return timed(CheckId::bridge, round_trip_ms, kRoundTripSlowMs, kRoundTripFailMs);
}

// Any fault fails the check; otherwise any warning makes it warn. The scales are compared with a
// tolerance of 0.005, so 1.25 against 1.251 passes and 1.25 against 1.5 fails. A monitor width of
// 0 means no monitor is known, and only a known monitor is compared against the window's size.
CheckResult check_window(const std::optional<WindowCheckFacts>& f, bool pinned) {
    if (!f) return result(CheckId::window, CheckVerdict::fail, std::string(kCheckNoWindow));
    std::vector<std::string> faults, warnings;
    if (f->system_frame) faults.emplace_back(kCheckSystemFrame);
    if (f->taskbar_button) faults.emplace_back(kCheckTaskbarButton);
    if (f->layered) faults.emplace_back(kCheckLayered);
    if (f->topmost != pinned) faults.push_back(check_topmost_mismatch(f->topmost, pinned));
    if (f->width < 1 || f->height < 1) faults.emplace_back(kCheckNoSize);
    if (std::abs(f->window_scale - f->monitor_scale) > 0.005)
        faults.push_back(check_scale_mismatch(f->window_scale, f->monitor_scale));
    if (f->monitor_width == 0) warnings.emplace_back(kCheckNoMonitor);
    else if (f->width > f->monitor_width || f->height > f->monitor_height)
        warnings.emplace_back(kCheckLargerThanMonitor);

    std::string summary = check_window_summary(f->width, f->height, f->window_scale);
    std::vector<std::string> details{check_styles_line(f->styles)};
    if (f->monitor_width)
        details.push_back(check_monitor_line(f->monitor_width, f->monitor_height, f->monitor_scale));
    for (const auto& w : faults) details.push_back(check_problem_line(w));
    for (const auto& w : warnings) details.push_back(check_note_line(w));
    const CheckVerdict v = !faults.empty()     ? CheckVerdict::fail
                           : !warnings.empty() ? CheckVerdict::warn
                                               : CheckVerdict::pass;
    return result(CheckId::window, v, std::move(summary), std::move(details));
}

// The cases are decided in this order. An unavailable reason warns. Never having tried, or having
// nothing to register, passes. Otherwise each hotkey is listed. All registered with no limit
// passes. No failures but a limit warns. Any failure warns with the count of failures.
CheckResult check_hotkeys(const HotkeyCheckFacts& f) {
    if (!f.unavailable.empty())
        return result(CheckId::hotkeys, CheckVerdict::warn, check_hotkeys_unavailable(f.unavailable));
    if (!f.attempted || (f.registered.empty() && f.failed.empty()))
        return result(CheckId::hotkeys, CheckVerdict::pass, std::string(kCheckNoHotkeys));
    std::vector<std::string> details;
    details.reserve(f.registered.size() + f.failed.size());
    for (const auto& r : f.registered) details.push_back(check_hotkey_registered_line(r));
    for (const auto& r : f.failed) details.push_back(check_hotkey_failed_line(r));
    if (!f.limited.empty()) details.push_back(check_note_line(f.limited));
    if (f.failed.empty() && f.limited.empty())
        return result(CheckId::hotkeys, CheckVerdict::pass, check_hotkeys_registered(f.registered.size()),
                      std::move(details));
    if (f.failed.empty())
        return result(CheckId::hotkeys, CheckVerdict::warn, check_hotkeys_limited(f.registered.size()),
                      std::move(details));
    return result(CheckId::hotkeys, CheckVerdict::warn, check_hotkeys_some_failed(f.failed.size()),
                  std::move(details));
}

CheckResult check_storage(std::string_view storage_error) {
    if (storage_error.empty())
        return result(CheckId::storage, CheckVerdict::pass, std::string(kCheckStorageWorks));
    return result(CheckId::storage, CheckVerdict::fail, check_storage_failed(storage_error));
}

// The limits are compared with `>`, so exactly 512 MiB of host memory still passes. A figure that
// could not be measured adds nothing to the verdict.
CheckResult check_memory(const MemoryCheckFacts& f) {
    std::vector<std::string> details;
    CheckVerdict v = CheckVerdict::pass;
    if (f.host_bytes && *f.host_bytes > kHostMemoryHigh) {
        v = CheckVerdict::warn;
        details.push_back(check_note_line(kCheckHostMemoryHigh));
    }
    if (f.browser_bytes && *f.browser_bytes > kBrowserMemoryHigh) {
        v = CheckVerdict::warn;
        details.push_back(check_note_line(kCheckBrowserMemoryHigh));
    }
    return result(CheckId::memory, v,
                  check_memory_summary(f.host_bytes, f.browser_bytes, f.browser_processes),
                  std::move(details));
}

// The exact-match test is case-sensitive; only the "text/plain;" prefix form matches variants.
bool is_plain_text_clipboard_format(std::string_view format) {
    // Windows' standard text formats (the system converts between them) and the locale it
    // attaches to them; X11's text targets and the ICCCM's bookkeeping targets.
    static constexpr std::string_view kPlain[] = {
        "CF_TEXT",       "CF_UNICODETEXT", "CF_OEMTEXT", "CF_LOCALE", "UTF8_STRING", "STRING",       "TEXT",
        "COMPOUND_TEXT", "text/plain",     "TARGETS",    "TIMESTAMP", "MULTIPLE",    "SAVE_TARGETS",
    };
    if (std::ranges::find(kPlain, format) != std::end(kPlain)) return true;
    // "text/plain;charset=utf-8" and the other charsets of the same text.
    return format.starts_with("text/plain;");
}

std::vector<std::string> formats_not_plain_text(const std::vector<std::string>& formats) {
    std::vector<std::string> out;
    for (const std::string& f : formats)
        if (!is_plain_text_clipboard_format(f)) out.push_back(f);
    return out;
}

// Uses the clipboard for real: it reads it, writes a probe text, reads it back, then restores what
// was there. If the clipboard cannot be read, the check fails. If any format other than plain text
// is present, the check warns without writing anything. Text that would not outlive this program
// also stops the check before the write.
CheckResult check_clipboard(CommandHost& host, SelfCheckHost& probe, const LocalTime& now) {
    const auto before = probe.read_clipboard();
    if (!before)
        return result(CheckId::clipboard, CheckVerdict::fail,
                      check_clipboard_unreadable(clipboard_check_error_text(before.error())));
    if (const auto kept_off = formats_not_plain_text(before->formats); !kept_off.empty())
        return result(CheckId::clipboard, CheckVerdict::warn, check_clipboard_not_run(kept_off));
    // Another program's text, put back by this one, would go when this one exits.
    if (before->text && !before->put_back_outlives_us)
        return result(CheckId::clipboard, CheckVerdict::warn, std::string(kCheckClipboardNoKeeper));
    // The local time is appended as HHMMSS digits with no padding of the hour: 9:05:07 gives
    // 9*10000 + 5*100 + 7 = 90507.
    const std::string sent =
        std::string(kClipboardProbe) + std::to_string(now.hour * 10000 + now.minute * 100 + now.second);
    if (auto wrote = host.copy_to_clipboard(sent); !wrote)
        return result(CheckId::clipboard, CheckVerdict::fail,
                      check_clipboard_write_failed(clipboard_error_text(wrote.error())));

    std::vector<std::string> problems;
    const auto back = probe.read_clipboard();
    if (!back) problems.push_back(check_clipboard_read_back_failed(clipboard_check_error_text(back.error())));
    else if (back->text != sent) problems.emplace_back(kCheckClipboardDiffers);

    const std::optional<std::string>& old_text = before->text;
    // A failed copy reads as the copy command's error, a failed emptying as the probe's.
    std::optional<std::string> not_restored;
    // A clipboard that held text gets that text copied back. A clipboard that held no text is
    // emptied instead.
    if (old_text.has_value()) {
        if (auto put = host.copy_to_clipboard(old_text.value()); !put)
            not_restored = clipboard_error_text(put.error());
    } else if (auto cleared = probe.clear_clipboard(); !cleared) {
        not_restored = clipboard_check_error_text(cleared.error());
    }
    if (not_restored) problems.push_back(check_clipboard_not_restored(*not_restored));
    const std::string kept(old_text.has_value() ? kCheckClipboardTextBack : kCheckClipboardEmptied);
    if (problems.empty()) return result(CheckId::clipboard, CheckVerdict::pass, check_clipboard_passed(kept));
    // The first problem becomes the summary and the rest become details. When the restoring
    // worked, the note on what was kept is added last.
    std::string summary = problems.front();
    problems.erase(problems.begin());
    if (!not_restored) problems.push_back(kept);
    return result(CheckId::clipboard, CheckVerdict::fail, std::move(summary), std::move(problems));
}

// std::max picks the highest enum value, which kLevels in run_self_check names "fail", so one fail
// outweighs any number of passes. An empty list gives pass.
CheckVerdict overall_verdict(const std::vector<CheckResult>& results) {
    CheckVerdict worst = CheckVerdict::pass;
    for (const auto& r : results) worst = std::max(worst, r.verdict);
    return worst;
}

std::string format_self_check_report(const ReportHeader& h, const std::vector<CheckResult>& results,
                                     bool for_notepad) {
    // For Notepad, the report starts with the UTF-8 byte-order mark and uses CRLF line endings;
    // otherwise there is no mark and lines end with LF.
    const std::string_view eol = for_notepad ? "\r\n" : "\n";
    std::string out = for_notepad ? "\xEF\xBB\xBF" : "";
    const auto line = [&](std::string_view text) {
        out += text;
        out += eol;
    };
    // Every part is zero-padded, so month 3, day 9 and hour 7 print as 03, 09 and 07.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", h.time.year, h.time.month, h.time.day,
                  h.time.hour, h.time.minute, h.time.second);
    const std::string unknown(kCheckCannotHave);
    line(kCheckReportTitle);
    line(check_report_field(kCheckFieldTime, stamp));
    line(check_report_field(kCheckFieldVersion, h.version));
    line(check_report_field(kCheckFieldProgram, h.exe_path.value_or(unknown)));
    line(check_report_field(kCheckFieldLog, h.log_path.value_or(unknown)));
    line(check_report_field(kCheckFieldPage, h.user_agent));
    line(check_report_field(kCheckFieldVerdict,
                            check_overall_text(overall_verdict(results), counts_text(results))));
    for (const auto& r : results) {
        line("");
        line(check_block_line(r.verdict, r.id, r.summary));
        for (const auto& d : r.details) line("    " + d);
    }
    return out;
}

// Tries each log candidate's folder in order. Folders that cannot be made are skipped without a
// reason. A failed write records its reason and moves on to the next folder. The result is the
// path of the first successful write, or else the last write's failure text, or the
// no-writable-folder text when no folder could be made.
std::expected<std::string, std::string> write_self_check_report(Platform& p, std::string_view text) {
    std::string why(kCheckNoWritableFolder);
    for (const std::string& log : log_candidates(p)) {
        const std::string folder(parent_folder(p, log));
        if (!p.make_folders(folder)) continue;
        const std::string path = join_path(p, folder, kSelfCheckReportName);
        auto written = p.replace_file(path, text);
        if (written) return path;
        why = file_write_error_text(written.error());
    }
    return std::unexpected(why);
}

// The arguments are read before anything else, and a rejected call answers false with the reason.
// A host without a probe answers false with the unsupported text. A given platform is used when
// passed; otherwise the registered one is used, and platform() aborts if there is none.
CommandReply run_self_check(const json& args, CommandHost& host, Platform* given) {
    PageCheckFacts page;
    try {
        page = page_facts(args);
    } catch (const Rejected& r) {
        return {false, r.text};
    }
    SelfCheckHost* probe = host.self_check_host();
    if (!probe) return {false, std::string(kSelfCheckUnsupported)};
    Platform& p = given ? *given : platform();

    std::vector<CheckResult> results;
    // The results follow the order of kSelfChecks, and the clipboard check changes the clipboard
    // while it runs.
    for (const CheckId id : kSelfChecks) {
        switch (id) {
            case CheckId::engine: results.push_back(check_engine(probe->engine())); break;
            case CheckId::page_load: results.push_back(check_page_load(page.load_ms)); break;
            case CheckId::bridge: results.push_back(check_bridge(page.round_trip_ms)); break;
            case CheckId::clipboard: results.push_back(check_clipboard(host, *probe, p.local_time())); break;
            case CheckId::window: results.push_back(check_window(probe->window(), page.pinned)); break;
            case CheckId::hotkeys: results.push_back(check_hotkeys(noted_hotkeys())); break;
            case CheckId::storage: results.push_back(check_storage(page.storage_error)); break;
            case CheckId::memory: results.push_back(check_memory(probe->memory())); break;
        }
    }
    // The executable path is filled in afterwards, if it can be had. Both paths go through
    // lossy_utf8 because platform paths may be raw bytes.
    ReportHeader header{p.local_time(), std::string(kVersion), std::nullopt, log_file_path(p),
                        page.user_agent};
    if (auto exe = p.executable_path()) header.exe_path = lossy_utf8(*exe);
    if (header.log_path) header.log_path = lossy_utf8(*header.log_path);
    const CheckVerdict verdict = overall_verdict(results);
    const auto written =
        write_self_check_report(p, format_self_check_report(header, results, probe->report_for_notepad()));

    // kLevels is indexed by the verdict's integer value, in the order pass, warn, fail.
    static constexpr const char* kLevels[] = {"pass", "warn", "fail"};
    json answer{{"verdict", overall_word(verdict)},
                {"level", kLevels[static_cast<int>(verdict)]},
                {"summary", counts_text(results)}};
    // When the report was written, the answer gives its path. When it was not, the path is null
    // and an error text is added, and the log line says why.
    if (written) {
        answer["path"] = lossy_utf8(*written);
        append_log_line(p, self_check_log_line(verdict, counts_text(results), lossy_utf8(*written)));
    } else {
        answer["path"] = nullptr;
        answer["error"] = check_report_not_written(lossy_utf8(written.error()));
        append_log_line(p, self_check_not_written_log_line(verdict, written.error()));
    }
    // The replace handler substitutes invalid UTF-8 in any string instead of throwing while the
    // answer is serialised.
    return {true, answer.dump(-1, ' ', false, json::error_handler_t::replace)};
}

}  // namespace tarrowin
