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
constexpr std::uint64_t kBrowserMemoryHigh = std::uint64_t{2048} << 20;

// What the clipboard round trip writes; the time makes a leftover of an earlier run differ.
constexpr std::string_view kClipboardProbe = "Tarrowin 自检 剪贴板测试 ";

std::mutex g_hotkeys_mutex;
HotkeyCheckFacts g_hotkeys;

CheckResult result(CheckId id, CheckVerdict v, std::string summary, std::vector<std::string> details = {}) {
    return {id, v, std::move(summary), std::move(details)};
}

std::string ms_text(double ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f 毫秒", ms);
    return buf;
}

std::string mib_text(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buf;
}

std::string scale_text(double scale) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f%%", scale * 100);
    return buf;
}

// A time measure the page gives: a finite number, not below zero.
bool measured(double ms) { return std::isfinite(ms) && ms >= 0; }

CheckResult timed(CheckId id, double ms, double slow, double fail) {
    if (!measured(ms)) return result(id, CheckVerdict::warn, "没有测到");
    const CheckVerdict v = ms >= fail   ? CheckVerdict::fail
                           : ms >= slow ? CheckVerdict::warn
                                        : CheckVerdict::pass;
    return result(id, v,
                  ms_text(ms) + (v == CheckVerdict::pass   ? ""
                                 : v == CheckVerdict::warn ? "（偏慢）"
                                                           : "（太慢）"));
}

// Thrown only inside this file, to stop reading a rejected call (as in commands.cpp).
struct Rejected {
    std::string text;
};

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

PageCheckFacts page_facts(const json& args) {
    PageCheckFacts f;
    f.load_ms = number_arg(args, "load_ms");
    f.round_trip_ms = number_arg(args, "round_trip_ms");
    f.storage_error = string_arg(args, "storage_error");
    f.pinned = bool_arg(args, "pinned");
    f.user_agent = string_arg(args, "user_agent");
    return f;
}

std::string counts_text(const std::vector<CheckResult>& results) {
    int n[3] = {0, 0, 0};
    for (const auto& r : results) ++n[static_cast<int>(r.verdict)];
    return std::to_string(n[0]) + " 项通过，" + std::to_string(n[1]) + " 项警告，" + std::to_string(n[2]) +
           " 项失败";
}

}  // namespace

std::string_view check_name(CheckId id) {
    switch (id) {
        case CheckId::engine: return "网页引擎";
        case CheckId::page_load: return "页面加载";
        case CheckId::bridge: return "程序通信往返";
        case CheckId::clipboard: return "剪贴板往返";
        case CheckId::window: return "窗口";
        case CheckId::hotkeys: return "全局热键";
        case CheckId::storage: return "进度存储";
        case CheckId::memory: return "内存";
    }
    return "?";
}

std::string_view verdict_word(CheckVerdict v) {
    switch (v) {
        case CheckVerdict::pass: return "通过";
        case CheckVerdict::warn: return "警告";
        case CheckVerdict::fail: return "失败";
    }
    return "?";
}

std::string_view overall_word(CheckVerdict v) {
    switch (v) {
        case CheckVerdict::pass: return "全部通过";
        case CheckVerdict::warn: return "有警告";
        case CheckVerdict::fail: return "有问题";
    }
    return "?";
}

void note_hotkeys_registered(std::vector<std::string> registered, std::vector<std::string> failed) {
    const std::lock_guard lock(g_hotkeys_mutex);
    g_hotkeys = {true, {}, std::move(registered), std::move(failed)};
}

void note_hotkeys_unavailable(std::string why) {
    const std::lock_guard lock(g_hotkeys_mutex);
    g_hotkeys = {true, std::move(why), {}, {}};
}

HotkeyCheckFacts noted_hotkeys() {
    const std::lock_guard lock(g_hotkeys_mutex);
    return g_hotkeys;
}

CheckResult check_engine(const EngineCheckFacts& f) {
    if (f.version.empty())
        return result(CheckId::engine, CheckVerdict::fail, "版本取不到：" + f.version_error);
    std::string have, lack;
    for (const auto& [name, present] : f.optional_features) (present ? have : lack) += " " + name;
    std::vector<std::string> details;
    if (!have.empty()) details.push_back("有：" + have.substr(1));
    if (!lack.empty()) details.push_back("缺：" + lack.substr(1));
    return result(CheckId::engine, lack.empty() ? CheckVerdict::pass : CheckVerdict::warn, f.version,
                  std::move(details));
}

CheckResult check_page_load(double load_ms) {
    return timed(CheckId::page_load, load_ms, kLoadSlowMs, kLoadFailMs);
}

CheckResult check_bridge(double round_trip_ms) {
    return timed(CheckId::bridge, round_trip_ms, kRoundTripSlowMs, kRoundTripFailMs);
}

CheckResult check_window(const std::optional<WindowCheckFacts>& f, bool pinned) {
    if (!f) return result(CheckId::window, CheckVerdict::fail, "取不到窗口");
    std::vector<std::string> faults, warnings;
    if (f->system_frame) faults.emplace_back("有系统边框或标题栏");
    if (f->taskbar_button) faults.emplace_back("在任务栏有按钮");
    if (f->layered) faults.emplace_back("是分层窗口（透明处会画成不透明）");
    if (f->topmost != pinned)
        faults.push_back(std::string(f->topmost ? "在最上层" : "不在最上层") + "，页面的置顶按钮却是" +
                         (pinned ? "开" : "关"));
    if (f->width < 1 || f->height < 1) faults.emplace_back("窗口没有大小");
    if (std::abs(f->window_scale - f->monitor_scale) > 0.005)
        faults.push_back("窗口按 " + scale_text(f->window_scale) + " 缩放，所在显示器是 " +
                         scale_text(f->monitor_scale));
    if (f->monitor_width == 0) warnings.emplace_back("找不到窗口所在的显示器");
    else if (f->width > f->monitor_width || f->height > f->monitor_height)
        warnings.emplace_back("窗口比显示器大");

    std::string summary = std::to_string(f->width) + " × " + std::to_string(f->height) + " 像素，缩放 " +
                          scale_text(f->window_scale);
    std::vector<std::string> details{"样式：" + f->styles};
    if (f->monitor_width)
        details.push_back("显示器：" + std::to_string(f->monitor_width) + " × " +
                          std::to_string(f->monitor_height) + " 像素，缩放 " + scale_text(f->monitor_scale));
    for (const auto& w : faults) details.push_back("问题：" + w);
    for (const auto& w : warnings) details.push_back("注意：" + w);
    const CheckVerdict v = !faults.empty()     ? CheckVerdict::fail
                           : !warnings.empty() ? CheckVerdict::warn
                                               : CheckVerdict::pass;
    return result(CheckId::window, v, std::move(summary), std::move(details));
}

CheckResult check_hotkeys(const HotkeyCheckFacts& f) {
    if (!f.unavailable.empty())
        return result(CheckId::hotkeys, CheckVerdict::warn, "不可用：" + f.unavailable);
    if (!f.attempted || (f.registered.empty() && f.failed.empty()))
        return result(CheckId::hotkeys, CheckVerdict::pass, "设置里没有要注册的热键");
    std::vector<std::string> details;
    details.reserve(f.registered.size() + f.failed.size());
    for (const auto& r : f.registered) details.push_back("已注册：" + r);
    for (const auto& r : f.failed) details.push_back("没注册上：" + r);
    if (f.failed.empty())
        return result(CheckId::hotkeys, CheckVerdict::pass, std::to_string(f.registered.size()) + " 个已注册",
                      std::move(details));
    return result(CheckId::hotkeys, CheckVerdict::warn,
                  std::to_string(f.failed.size()) + " 个没注册上（被其他程序占用？），窗口照常可用",
                  std::move(details));
}

CheckResult check_storage(std::string_view storage_error) {
    if (storage_error.empty()) return result(CheckId::storage, CheckVerdict::pass, "可读可写");
    return result(CheckId::storage, CheckVerdict::fail, "读写失败：" + std::string(storage_error));
}

CheckResult check_memory(const MemoryCheckFacts& f) {
    std::vector<std::string> details;
    CheckVerdict v = CheckVerdict::pass;
    std::string summary = "程序 " + (f.host_bytes ? mib_text(*f.host_bytes) : std::string("取不到"));
    if (f.host_bytes && *f.host_bytes > kHostMemoryHigh) {
        v = CheckVerdict::warn;
        details.emplace_back("注意：程序本身占用偏多");
    }
    summary += "，网页引擎 ";
    if (f.browser_bytes) {
        summary += mib_text(*f.browser_bytes) + "（" + std::to_string(f.browser_processes) + " 个进程）";
        if (*f.browser_bytes > kBrowserMemoryHigh) {
            v = CheckVerdict::warn;
            details.emplace_back("注意：网页引擎占用偏多");
        }
    } else {
        summary += "取不到";
    }
    return result(CheckId::memory, v, std::move(summary), std::move(details));
}

CheckResult check_clipboard(CommandHost& host, SelfCheckHost& probe, const LocalTime& now) {
    const auto before = probe.read_clipboard();
    if (!before)
        return result(CheckId::clipboard, CheckVerdict::fail,
                      "读不了剪贴板：" + clipboard_check_error_text(before.error()));
    if (!before->text && before->other_data)
        return result(CheckId::clipboard, CheckVerdict::warn,
                      "没有测：剪贴板里是图片或文件等非文字内容，不去覆盖它");
    const std::string sent =
        std::string(kClipboardProbe) + std::to_string(now.hour * 10000 + now.minute * 100 + now.second);
    if (auto wrote = host.copy_to_clipboard(sent); !wrote)
        return result(CheckId::clipboard, CheckVerdict::fail,
                      "写入失败：" + clipboard_error_text(wrote.error()));

    std::vector<std::string> problems;
    const auto back = probe.read_clipboard();
    if (!back) problems.push_back("读回失败：" + clipboard_check_error_text(back.error()));
    else if (back->text != sent) problems.emplace_back("读回的文字与写入的不同");

    const std::optional<std::string>& old_text = before->text;
    // A failed copy reads as the copy command's error, a failed emptying as the probe's.
    std::optional<std::string> not_restored;
    if (old_text.has_value()) {
        if (auto put = host.copy_to_clipboard(old_text.value()); !put)
            not_restored = clipboard_error_text(put.error());
    } else if (auto cleared = probe.clear_clipboard(); !cleared) {
        not_restored = clipboard_check_error_text(cleared.error());
    }
    if (not_restored) problems.push_back("原来的剪贴板内容没能放回：" + *not_restored);
    const std::string kept = old_text.has_value() ? "原来的文字已放回" : "剪贴板原来是空的，已清空";
    if (problems.empty()) return result(CheckId::clipboard, CheckVerdict::pass, "写入、读回一致，" + kept);
    std::string summary = problems.front();
    problems.erase(problems.begin());
    if (!not_restored) problems.push_back(kept);
    return result(CheckId::clipboard, CheckVerdict::fail, std::move(summary), std::move(problems));
}

CheckVerdict overall_verdict(const std::vector<CheckResult>& results) {
    CheckVerdict worst = CheckVerdict::pass;
    for (const auto& r : results) worst = std::max(worst, r.verdict);
    return worst;
}

std::string format_self_check_report(const ReportHeader& h, const std::vector<CheckResult>& results,
                                     bool for_notepad) {
    const std::string_view eol = for_notepad ? "\r\n" : "\n";
    std::string out = for_notepad ? "\xEF\xBB\xBF" : "";
    const auto line = [&](std::string_view text) {
        out += text;
        out += eol;
    };
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", h.time.year, h.time.month, h.time.day,
                  h.time.hour, h.time.minute, h.time.second);
    line("Tarrowin 自检报告");
    line("时间 = " + std::string(stamp));
    line("版本 = " + h.version);
    line("程序 = " + h.exe_path.value_or("取不到"));
    line("日志 = " + h.log_path.value_or("取不到"));
    line("页面 = " + h.user_agent);
    line("结论 = " + std::string(overall_word(overall_verdict(results))) + "（" + counts_text(results) +
         "）");
    for (const auto& r : results) {
        line("");
        line("[" + std::string(verdict_word(r.verdict)) + "] " + std::string(check_name(r.id)) + "：" +
             r.summary);
        for (const auto& d : r.details) line("    " + d);
    }
    return out;
}

std::expected<std::string, std::string> write_self_check_report(Platform& p, std::string_view text) {
    std::string why = "找不到可写的文件夹";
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

CommandReply run_self_check(const json& args, CommandHost& host, Platform* given) {
    PageCheckFacts page;
    try {
        page = page_facts(args);
    } catch (const Rejected& r) {
        return {false, r.text};
    }
    SelfCheckHost* probe = host.self_check_host();
    if (!probe) return {false, "这个版本的程序不支持自检"};
    Platform& p = given ? *given : platform();

    std::vector<CheckResult> results;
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
    ReportHeader header{p.local_time(), std::string(kVersion), std::nullopt, log_file_path(p),
                        page.user_agent};
    if (auto exe = p.executable_path()) header.exe_path = lossy_utf8(*exe);
    if (header.log_path) header.log_path = lossy_utf8(*header.log_path);
    const CheckVerdict verdict = overall_verdict(results);
    const auto written =
        write_self_check_report(p, format_self_check_report(header, results, probe->report_for_notepad()));

    static constexpr const char* kLevels[] = {"pass", "warn", "fail"};
    json answer{{"verdict", overall_word(verdict)},
                {"level", kLevels[static_cast<int>(verdict)]},
                {"summary", counts_text(results)}};
    if (written) {
        answer["path"] = lossy_utf8(*written);
        append_log_line(p, "自检：" + std::string(overall_word(verdict)) + "（" + counts_text(results) +
                               "），报告 = " + lossy_utf8(*written));
    } else {
        answer["path"] = nullptr;
        answer["error"] = "报告没能写入：" + lossy_utf8(written.error());
        append_log_line(p,
                        "自检：" + std::string(overall_word(verdict)) + "，报告没能写入：" + written.error());
    }
    return {true, answer.dump(-1, ' ', false, json::error_handler_t::replace)};
}

}  // namespace tarrowin
