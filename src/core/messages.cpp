/*
 * Builds the program's user-facing and logged texts: fatal and crash boxes; log lines for
 * start-up, page loading, settings, window position, hotkeys, other instances and runtime checks;
 * texts for the platform's error structs; and the self-check report. Each function only assembles
 * strings from its arguments and fixed text; nothing here writes a file or shows a window. Several
 * callers pass in parts already built by other helpers here, such as hotkey_named or
 * check_scale_text, so those formats must stay in step.
 */
#include "core/messages.h"

#include <cstdio>

#include "core/platform.h"
#include "core/self_check.h"

namespace tarrowin {
namespace {

constexpr std::string_view kIntroFound = "程序遇到了没能处理的错误。";
// Both runtime-related intros end with a line that leads into the raw system error, which
// fatal_box_text places right after the intro.
constexpr std::string_view kIntroRuntimeMissing =
    "这台电脑上没找到 WebView2 运行时，界面画不出来。\n"
    "\n"
    "装一次就好，不用管理员权限，二选一：\n"
    "  A. 用「安装包版」装一次，它会自动装 WebView2（需联网）\n"
    "  B. 搜 “WebView2 Evergreen Standalone Installer” 手动装\n"
    "\n"
    "下面这行是系统报的原始错误：";

constexpr std::string_view kIntroFilesMissing =
    "程序的文件不全：tarrowin.exe 旁边没有 WebView2Loader.dll。\n"
    "\n"
    "如果是在压缩包里直接双击打开的，请先把压缩包里的全部文件解压到同一个文件夹"
    "（右键压缩包 →「全部解压缩」），再运行解压出来的 tarrowin.exe。\n"
    "\n"
    "下面这行是系统报的原始错误：";

// Returns an empty string when no log path is known.
std::string log_note(const std::optional<std::string>& log_path) {
    return log_path ? "详细记录已写入：\n" + *log_path : std::string();
}

}  // namespace

std::string fatal_box_text(FatalIntro intro, std::string_view message,
                           const std::optional<std::string>& log_path) {
    // Any intro other than runtime_found and runtime_missing gets the files-missing text.
    std::string text(intro == FatalIntro::runtime_found     ? kIntroFound
                     : intro == FatalIntro::runtime_missing ? kIntroRuntimeMissing
                                                            : kIntroFilesMissing);
    text += "\n\n";
    text += message;
    text += "\n\n";
    text += kCopyHint;
    // Unlike crash_box_text, the log note and the blank lines before it are left out entirely when
    // there is no path.
    if (log_path) text += "\n\n" + log_note(log_path);
    return text;
}

std::string crash_code_line(std::uint32_t code) {
    char hex[16];
    // Eight uppercase hex digits, zero-padded: code 5 gives 00000005, so the line ends in
    // 0x00000005.
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(code));
    return std::string("原生崩溃，异常码 0x") + hex;
}

std::string crash_box_text(std::uint32_t code, const std::optional<std::string>& log_path) {
    std::string text = "程序崩溃了（不是普通报错，是底层异常）。\n\n";
    text += crash_code_line(code);
    text += "\n\n";
    text += kCopyHint;
    text += "\n\n";
    // log_note may be empty here, which leaves the text ending in blank lines.
    text += log_note(log_path);
    return text;
}

std::string internal_error_message(std::string_view file, unsigned line, unsigned column,
                                   std::string_view message) {
    std::string text(file);
    // Puts file:line:column on the first line and the message below it, e.g. a.cpp:12:3.
    text += ":" + std::to_string(line) + ":" + std::to_string(column) + "\n";
    text += message;
    return text;
}

std::vector<std::string> log_header_lines(const LogHeaderFacts& f) {
    std::vector<std::string> lines{"================ 程序启动 ================",
                                   "exe = " + f.exe_path.value_or("取不到"), f.runtime_line};
    if (f.log_path) lines.push_back("日志 = " + *f.log_path);
    return lines;
}

std::string setup_line(std::string_view shell_word) {
    return std::string(shell_word) + " setup 完成（窗口/WebView 已建）";
}

std::string runtime_features_line(std::string_view engine, std::string_view version,
                                  const std::vector<std::string>& missing) {
    // An empty version is shown as a placeholder. Missing interface names follow the line,
    // separated from each other.
    std::string line =
        std::string(engine) + " 运行时版本 " + (version.empty() ? "取不到" : std::string(version));
    if (missing.empty()) return line + "，可选接口齐全";
    line += "，缺少可选接口：";
    for (std::size_t i = 0; i < missing.size(); ++i) line += (i ? "；" : "") + missing[i];
    return line;
}

std::string renderer_choice_line(const std::optional<std::string>& gl_renderer, CompositingReason reason) {
    const std::string name = "图形渲染器 = " + gl_renderer.value_or("取不到");
    // hardware breaks out of the switch to the plain compositing text; any other value not listed
    // does the same.
    switch (reason) {
        case CompositingReason::asked_on: return name + "（按 TARROWIN_COMPOSITING=on 使用网页合成）";
        case CompositingReason::asked_off: return name + "（按 TARROWIN_COMPOSITING=off 关闭网页合成）";
        case CompositingReason::software: return name + "（软件渲染，关闭网页合成）";
        case CompositingReason::hardware: break;
    }
    return name + "（使用网页合成）";
}

std::string page_load_failed_line(int status) {
    return "页面加载失败（网页引擎的错误状态 " + std::to_string(status) + "）";
}

std::string renderer_loss_line(RendererLoss why) {
    // browser_exited returns a whole line of its own; the other kinds of loss each fill `what`
    // into one shared line.
    std::string_view what = "崩溃";
    switch (why) {
        case RendererLoss::browser_exited: return "WebView2 的浏览器进程退出了，重新建立网页视图";
        case RendererLoss::crashed: what = "崩溃"; break;
        case RendererLoss::memory_limit: what = "超出内存上限"; break;
        case RendererLoss::ended: what = "被系统结束"; break;
        case RendererLoss::unresponsive: what = "无响应"; break;
    }
    return "页面渲染进程丢失（" + std::string(what) + "）";
}

std::string settings_unreadable_line(std::string_view path, std::string_view why) {
    return "设置文件无法读取，使用默认设置：" + std::string(path) + "（" + std::string(why) + "）";
}

std::string settings_problem_line(std::string_view path, std::string_view problem) {
    // The path comes first, then the problem text, and the line ends by saying the setting was
    // ignored.
    return "设置文件 " + std::string(path) + " " + std::string(problem) + "（已忽略）";
}

std::string settings_bad_line(std::size_t number, std::string_view body) {
    // Gives the line's number and its text exactly as it was read.
    return "第 " + std::to_string(number) + " 行无法识别：" + std::string(body);
}

std::string cannot_create_folder(std::string_view folder) { return "无法创建文件夹 " + std::string(folder); }

std::string coordinate_missing(std::string_view shown_key) { return std::string(shown_key) + " 没有值"; }

std::string coordinate_invalid(std::string_view shown_key, std::string_view value) {
    return std::string(shown_key) + " = " + std::string(value) + " 不是屏幕坐标";
}

std::string place_not_restored_line(std::string_view why) {
    return "窗口位置未恢复：设置文件中 " + std::string(why) + "（已忽略）";
}

// Reports the saved point that no connected monitor contains.
std::string place_off_screen_line(int x, int y) {
    return "窗口位置未恢复：(" + std::to_string(x) + ", " + std::to_string(y) + ") 不在任何已连接的显示器上";
}

std::string place_unreadable_line(std::string_view path, std::string_view why) {
    return "窗口位置未保存：设置文件无法读取：" + std::string(path) + "（" + std::string(why) + "）";
}

std::string place_not_saved_line(std::string_view why) { return "窗口位置未保存：" + std::string(why); }

namespace {
// Wraps the text in full-width curly quotes; every combo_* message uses this form.
std::string quoted(std::string_view s) { return "“" + std::string(s) + "”"; }
}  // namespace

// Shows the whole combination text, because an empty part has no name of its own to quote.
std::string combo_name_missing(std::string_view text) { return "“+”之间缺少键名：" + quoted(text); }

std::string combo_modifier_twice(std::string_view modifier) {
    return "修饰键" + quoted(modifier) + "写了两次";
}

std::string combo_two_keys(std::string_view first, std::string_view second) {
    return "只能有一个按键，却有" + quoted(first) + "和" + quoted(second);
}

std::string combo_unknown_key(std::string_view name) {
    // Lists the accepted input: the canonical modifier names, plus one letter, digit or F1–F24
    // key, matching kMaxFunctionKey.
    return "不认识的键名" + quoted(name) + "（可用 Ctrl、Alt、Shift、Super 加一个字母、数字或 F1–F24）";
}

std::string hotkey_setting_name(std::string_view section, std::string_view key) {
    return "设置文件 [" + std::string(section) + "] " + std::string(key);
}

std::string hotkey_invalid_line(std::string_view where, std::string_view given, std::string_view why,
                                std::string_view fallback) {
    // Reads as where = given, then the reason, then the default used instead; `where` comes from
    // hotkey_setting_name.
    return std::string(where) + " = " + std::string(given) + " 无效：" + std::string(why) + "；改用默认的 " +
           std::string(fallback);
}

std::string hotkey_duplicate_line(std::string_view where, std::string_view given, std::string_view fallback) {
    return std::string(where) + " = " + std::string(given) + " 与前面的热键重复；改用默认的 " +
           std::string(fallback);
}

std::string hotkey_default_taken_line(std::string_view where, std::string_view fallback,
                                      std::string_view what) {
    // Used when the default is already taken; the line ends by saying the action has no hotkey.
    return std::string(where) + "：默认的 " + std::string(fallback) + " 已被前面的热键占用，" +
           std::string(what) + "没有热键";
}

std::string hotkey_named(std::string_view combo, std::string_view what) {
    // Gives combo（what）, the form register_hotkeys passes as `named` to the failure, log and
    // self-check texts.
    return std::string(combo) + "（" + std::string(what) + "）";
}

std::string hotkey_failure_named(std::string_view named, std::string_view why) {
    std::string out(named);
    out += "：";
    out += why;
    return out;
}

std::string hotkey_grab_failed_line(std::string_view named, std::string_view why) {
    // Ends by noting that the window works as usual, because a failed registration does not stop
    // the overlay.
    return "全局热键 " + std::string(named) + " 无法注册：" + std::string(why) + "；窗口照常可用";
}

std::string hotkeys_registered_line(const std::vector<std::pair<std::string, std::string_view>>& registered) {
    std::string line = "全局热键已注册：";
    for (std::size_t i = 0; i < registered.size(); ++i)
        line += (i ? "，" : "") + registered[i].first + " " + std::string(registered[i].second);
    return line;
}

std::string hotkeys_failed_notice(std::string_view failed, std::string_view section) {
    // `failed` is already a joined list of hotkey_named texts. The section name tells the user
    // where in settings.ini to change them.
    return "热键 " + std::string(failed) + " 已被其他程序占用或无法注册，可在 settings.ini 的 [" +
           std::string(section) + "] 里换一个组合";
}

std::string hotkeys_unavailable_line(std::string_view why) { return "全局热键不可用：" + std::string(why); }

std::string hotkey_action_unavailable_line(std::string_view what, std::string_view why) {
    return std::string(what) + "不可用，不注册它的热键：" + std::string(why);
}

namespace {
// Any edition other than portable gets the ordinary edition's name.
std::string_view edition_name(Edition e) { return e == Edition::portable ? "便携版" : "普通版"; }
std::string process_named(std::optional<long> pid) {
    // Empty when the pid is unknown, so the box text simply leaves it out.
    return pid ? "（进程 " + std::to_string(*pid) + "）" : std::string();
}
}  // namespace

std::string other_edition_line(Edition running) {
    return std::string(edition_name(running)) +
           " Tarrowin 正在运行（两版共用网页存储，不能同时运行）：已把它的窗口调到前面，本次启动退出";
}

std::string other_edition_box_text(Edition running, Edition started) {
    const std::string r(edition_name(running)), s(edition_name(started));
    return r +
           " Tarrowin 已在运行，它的窗口已调到前面。\n\n普通版和便携版在 Linux 上共用同一个网页存储，"
           "不能同时运行：两边各自保存时会互相覆盖标记和校正。\n\n要用" +
           s + "，请先关掉正在运行的" + r + "，再启动" + s + "。";
}

std::string not_answering_line(std::optional<long> pid) {
    // The pid goes inside the parenthesis only when it is known.
    return "已有一个 Tarrowin 在运行（同一份进度" + (pid ? "，进程 " + std::to_string(*pid) : std::string()) +
           "），但它几秒内没有回应；本次启动退出，不另开窗口";
}

std::string not_answering_box_text(std::optional<long> pid) {
    return "已有一个 Tarrowin 在运行" + process_named(pid) +
           "，但它几秒内没有回应：可能卡住了，或被暂停了。\n\n为了不让两个窗口互相覆盖进度，这次不再打开新窗"
           "口。"
           "请等它恢复；如果它一直没有反应，结束那个进程后再启动。";
}

std::string profile_lock_failed(std::string_view folder, std::string_view why) {
    return "无法锁定网页存储文件夹 " + std::string(folder) + "（" + std::string(why) +
           "）。\n为了不让两个窗口互相覆盖进度，本次不启动。";
}

std::string instance_listener_failed_line(std::string_view why) {
    return "无法接收再次启动的请求（" + std::string(why) + "）：再次启动时只会提示已有程序在运行但没有回应";
}

std::string runtime_disagreement_line(std::string_view scan, std::string_view loader) {
    return "WebView2 检查不一致：目录扫描 " + std::string(scan) + "，加载器 " + std::string(loader) +
           "；以加载器为准";
}

std::string runtime_found(std::string_view where_or_version) {
    return "找到 " + std::string(where_or_version);
}

std::string runtime_not_found(std::string_view detail) {
    return detail.empty() ? std::string("未找到") : "未找到（" + std::string(detail) + "）";
}

std::string file_read_error_text(const FileReadError& error) {
    // missing and system both fall through to the system text.
    switch (error.kind) {
        case FileReadError::Kind::not_regular: return std::string(kNotRegularFile);
        case FileReadError::Kind::too_large:
            return "文件过大（超过 " + std::to_string(error.limit) + " 字节）";
        case FileReadError::Kind::missing:
        case FileReadError::Kind::system: break;
    }
    return error.system_text;
}

std::string file_write_error_text(const FileWriteError& error) {
    if (error.kind == FileWriteError::Kind::not_regular) return std::string(kNotRegularFile);
    return error.system_text;
}

std::string save_dialog_error_text(const SaveDialogError& error) {
    // Any other dialog failure reads as call: system text.
    if (error.kind == SaveDialogError::Kind::already_open) return std::string(kSaveDialogAlreadyOpen);
    return error.call + ": " + error.system_text;
}

std::string link_error_text(const LinkError& error) {
    if (error.kind == LinkError::Kind::scheme_refused) return std::string(kUrlRefused);
    // Any other link failure shows its numeric code.
    return "打开链接失败(代码 " + std::to_string(error.code) + ")";
}

std::string call_failed_with_code(std::string_view call, unsigned long code) {
    return std::string(call) + " failed with error " + std::to_string(code);
}

std::string window_size_out_of_range(double width, double height) {
    return "window size out of range: " + std::to_string(width) + " x " + std::to_string(height);
}

std::string window_error_text(const WindowError& error) {
    // Size errors show the rejected width and height through std::to_string, which prints six
    // decimals, so 0.5 becomes 0.500000.
    if (error.kind == WindowError::Kind::size_out_of_range)
        return window_size_out_of_range(error.width, error.height);
    return call_failed_with_code(error.call, error.code);
}

std::string save_dialog_failed(std::string_view why) { return "无法打开保存窗口：" + std::string(why); }

std::string save_failed(std::string_view why) { return "保存失败：" + std::string(why); }

std::string notice_box_unavailable_line(std::string_view why) {
    return "无法显示提示框（" + std::string(why) + "）";
}

std::string hotkey_grab_error_text(const HotkeyGrabError& error) {
    switch (error.kind) {
        case HotkeyGrabError::Kind::not_on_layout: return std::string(kKeyNotOnLayout);
        // taken and x_error both include the X error text; system returns system_text unchanged.
        case HotkeyGrabError::Kind::taken: return "已被另一个程序占用（X 错误 " + error.system_text + "）";
        case HotkeyGrabError::Kind::x_error: return "X 错误 " + error.system_text;
        case HotkeyGrabError::Kind::system: break;
    }
    return error.system_text;
}

std::string hotkey_regrab_failed_line(std::string_view combo, std::string_view why) {
    return "全局热键 " + std::string(combo) + " 换键盘布局后无法注册：" + std::string(why);
}

std::string clipboard_error_text(const ClipboardError& error) {
    switch (error.kind) {
        case ClipboardError::Kind::busy: return std::string(kClipboardBusy);
        case ClipboardError::Kind::alloc_failed: return std::string(kClipboardAllocFailed);
        case ClipboardError::Kind::lock_failed: return std::string(kClipboardLockFailed);
        case ClipboardError::Kind::format_refused:
            // format_refused names the clipboard format by its number.
            return "写入剪贴板失败(格式 " + std::to_string(error.format) + ")";
        case ClipboardError::Kind::system: break;
    }
    return error.call + ": " + error.system_text;
}

std::string clipboard_check_error_text(const ClipboardError& error) {
    // Busy during the self-check gets its own text; every other error reads the same as in
    // clipboard_error_text.
    if (error.kind == ClipboardError::Kind::busy) return std::string(kClipboardBusyAtCheck);
    return clipboard_error_text(error);
}

// --- the self-check ---------------------------------------------------------------------------------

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
    // Reached only for a value outside the enumerators; the same "?" fallback ends the two verdict
    // functions below.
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

std::string check_counts_text(int passed, int warned, int failed) {
    return std::to_string(passed) + " 项通过，" + std::to_string(warned) + " 项警告，" +
           std::to_string(failed) + " 项失败";
}

std::string check_ms_text(double ms) {
    char buf[32];
    // Rounds to whole milliseconds: 12.6 gives 13.
    std::snprintf(buf, sizeof buf, "%.0f 毫秒", ms);
    return buf;
}

std::string check_mib_text(std::uint64_t bytes) {
    char buf[32];
    // Converts to binary megabytes with one decimal: 1572864 bytes gives 1.5 MiB.
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buf;
}

std::string check_scale_text(double scale) {
    char buf[32];
    // Shows a scale factor as a percentage: 1.25 gives 125%.
    std::snprintf(buf, sizeof buf, "%.0f%%", scale * 100);
    return buf;
}

std::string check_time_text(double ms, CheckVerdict v) {
    // pass adds no suffix; warn and fail each add a note about the slowness.
    return check_ms_text(ms) + (v == CheckVerdict::pass   ? ""
                                : v == CheckVerdict::warn ? "（偏慢）"
                                                          : "（太慢）");
}

std::string check_engine_no_version(std::string_view why) { return "版本取不到：" + std::string(why); }
std::string check_engine_has(std::string_view names) { return "有：" + std::string(names); }
std::string check_engine_lacks(std::string_view names) { return "缺：" + std::string(names); }

std::string check_topmost_mismatch(bool topmost, bool pinned) {
    // Sets the window's actual top-most state against the state of the page's pin button.
    return std::string(topmost ? "在最上层" : "不在最上层") + "，页面的置顶按钮却是" + (pinned ? "开" : "关");
}

std::string check_scale_mismatch(double window_scale, double monitor_scale) {
    // Both scales go through check_scale_text, so 1.0 and 1.5 show as 100% and 150%.
    return "窗口按 " + check_scale_text(window_scale) + " 缩放，所在显示器是 " +
           check_scale_text(monitor_scale);
}

// check_monitor_line reuses this size-and-scale form for the monitor.
std::string check_window_summary(int width, int height, double scale) {
    return std::to_string(width) + " × " + std::to_string(height) + " 像素，缩放 " + check_scale_text(scale);
}

std::string check_styles_line(std::string_view styles) { return "样式：" + std::string(styles); }

std::string check_monitor_line(int width, int height, double scale) {
    return "显示器：" + check_window_summary(width, height, scale);
}

std::string check_problem_line(std::string_view problem) { return "问题：" + std::string(problem); }
std::string check_note_line(std::string_view note) { return "注意：" + std::string(note); }

std::string check_hotkeys_unavailable(std::string_view why) { return "不可用：" + std::string(why); }
std::string check_hotkey_registered_line(std::string_view named) { return "已注册：" + std::string(named); }
std::string check_hotkey_failed_line(std::string_view named) { return "没注册上：" + std::string(named); }
std::string check_hotkeys_registered(std::size_t count) { return std::to_string(count) + " 个已注册"; }

std::string check_hotkeys_limited(std::size_t count) {
    return std::to_string(count) + " 个已注册，但只在部分窗口里按下时有效";
}

std::string check_hotkeys_some_failed(std::size_t count) {
    return std::to_string(count) + " 个没注册上（被其他程序占用？），窗口照常可用";
}

std::string check_storage_failed(std::string_view why) { return "读写失败：" + std::string(why); }

std::string check_memory_summary(const std::optional<std::uint64_t>& host_bytes,
                                 const std::optional<std::uint64_t>& browser_bytes, int browser_processes) {
    // A missing reading shows kCheckCannotHave. The browser process count appears only together
    // with the browser's byte count.
    std::string out = "程序 " + (host_bytes ? check_mib_text(*host_bytes) : std::string(kCheckCannotHave));
    out += "，网页引擎 ";
    if (browser_bytes)
        out += check_mib_text(*browser_bytes) + "（" + std::to_string(browser_processes) + " 个进程）";
    else out += kCheckCannotHave;
    return out;
}

std::string check_clipboard_unreadable(std::string_view why) { return "读不了剪贴板：" + std::string(why); }
std::string check_clipboard_not_run(const std::vector<std::string>& formats) {
    // A rich copy can offer dozens of formats; a few name the kind of content.
    constexpr std::size_t kNamed = 4;
    std::string named;
    // At most four names are listed. Six formats list the first four and then the total of 6; four
    // or fewer are all named, with no count.
    for (std::size_t i = 0; i < formats.size() && i < kNamed; ++i) named += (i ? "、" : "") + formats[i];
    if (formats.size() > kNamed) named += " 等 " + std::to_string(formats.size()) + " 种";
    return "没有测：剪贴板里有文字以外的内容（" + named + "），不去覆盖它";
}
std::string check_clipboard_write_failed(std::string_view why) { return "写入失败：" + std::string(why); }
std::string check_clipboard_read_back_failed(std::string_view why) { return "读回失败：" + std::string(why); }

std::string check_clipboard_not_restored(std::string_view why) {
    return "原来的剪贴板内容没能放回：" + std::string(why);
}

std::string check_clipboard_passed(std::string_view kept) { return "写入、读回一致，" + std::string(kept); }

std::string check_report_field(std::string_view field_word, std::string_view value) {
    return std::string(field_word) + " = " + std::string(value);
}

std::string check_overall_text(CheckVerdict v, std::string_view counts) {
    return std::string(overall_word(v)) + "（" + std::string(counts) + "）";
}

std::string check_block_line(CheckVerdict v, CheckId id, std::string_view summary) {
    // Gives [verdict] name：summary, the heading line of one check block.
    return "[" + std::string(verdict_word(v)) + "] " + std::string(check_name(id)) + "：" +
           std::string(summary);
}

std::string check_report_not_written(std::string_view why) { return "报告没能写入：" + std::string(why); }

std::string self_check_log_line(CheckVerdict v, std::string_view counts, std::string_view report_path) {
    // The start-up log's summary of the self-check, with the report's path; the function below is
    // used instead when the report could not be written.
    return "自检：" + check_overall_text(v, counts) + "，报告 = " + std::string(report_path);
}

std::string self_check_not_written_log_line(CheckVerdict v, std::string_view why) {
    return "自检：" + std::string(overall_word(v)) + "，" + check_report_not_written(why);
}

}  // namespace tarrowin
