// Every text a player sees from the host, in one place: the notice boxes, the startup log's lines
// and the notices the host posts to the page. Code elsewhere decides what happened and passes
// the facts; the wording is only here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/renderer_loss.h"

namespace tarrowin {

// --- notice boxes --------------------------------------------------------------------------
inline constexpr std::string_view kFatalCaption = "Tarrowin - 启动失败";
inline constexpr std::string_view kCrashCaption = "Tarrowin - 崩溃";
inline constexpr std::string_view kFatalLogBanner = "-------- 启动失败 --------";
inline constexpr std::string_view kCrashLogBanner = "-------- 程序崩溃 --------";
inline constexpr std::string_view kCopyHint = "（按 Ctrl+C 可复制本框文字）";
inline constexpr std::string_view kRuntimeMissingLine = "WebView2 = 未找到（界面会画不出来）";

// intro, two LF, message, two LF, hint, and the log note when a path is known.
// Logged when the crash filter had been replaced by something loaded after it, and was put back.
inline constexpr std::string_view kCrashFilterReclaimed = "崩溃处理被别的模块换掉了，已换回";

// What the start-up failure box says first: how things stand with the web runtime.
enum class FatalIntro {
    runtime_found,    // an error the program did not handle
    runtime_missing,  // how to install the runtime
    files_missing,    // the program's own files are not beside it (run from inside the zip)
};

// The log line when the runtime's folder scan (the header's line) and the runtime's loader do
// not agree; the loader's answer is the one the program goes by.
std::string runtime_disagreement_line(std::string_view scan, std::string_view loader);

std::string fatal_box_text(FatalIntro intro, std::string_view message,
                           const std::optional<std::string>& log_path);

// "原生崩溃，异常码 0x" + eight upper-case hex digits.
std::string crash_code_line(std::uint32_t code);
std::string crash_box_text(std::uint32_t code, const std::optional<std::string>& log_path);

// "file:line:col" + LF + message, the internal-error hook's report.
std::string internal_error_message(std::string_view file, unsigned line, unsigned column,
                                   std::string_view message);

// --- the start-up sequence's log lines ----------------------------------------------------------
struct LogHeaderFacts {
    std::optional<std::string> exe_path;
    std::string runtime_line;  // "WebView2 = …" on Windows, "WebKitGTK = …" on Linux
    std::optional<std::string> log_path;
};
std::vector<std::string> log_header_lines(const LogHeaderFacts& facts);
std::string setup_line(std::string_view shell_word);
// The web runtime in use, once its view exists: its own version string, and the optional
// interfaces it lacks, each named with what its absence costs (none: "可选接口齐全").
std::string runtime_features_line(std::string_view engine, std::string_view version,
                                  const std::vector<std::string>& missing);
inline constexpr std::string_view kLogPageLoadStarted = "页面加载开始";
inline constexpr std::string_view kLogPageLoadFinished = "页面加载完成";
inline constexpr std::string_view kLogNormalExit = "程序正常退出";

// The graphics renderer's line: its name (or that it could not be had) and the choice made.
enum class CompositingReason { asked_on, asked_off, software, hardware };
std::string renderer_choice_line(const std::optional<std::string>& gl_renderer, CompositingReason reason);

// --- the page's renderer --------------------------------------------------------------------------
// "页面渲染进程丢失（" + what happened + "）".
std::string renderer_loss_line(RendererLoss why);
// The fatal report's message once the renderer keeps failing.
inline constexpr std::string_view kRendererKeepsFailing =
    "页面渲染进程反复失效（一分钟内 3 次），不再重新加载";

// --- the settings file and the window's place ---------------------------------------------------
std::string settings_unreadable_line(std::string_view path, std::string_view why);
std::string settings_problem_line(std::string_view path, std::string_view problem);
// One line of the file that could not be read (a problem, above).
std::string settings_bad_line(std::size_t number, std::string_view body);
inline constexpr std::string_view kNoSettingsFolder = "找不到用户设置文件夹";
std::string cannot_create_folder(std::string_view folder);

// A stored coordinate that is missing or no screen coordinate ("[window] x" shown as given).
std::string coordinate_missing(std::string_view shown_key);
std::string coordinate_invalid(std::string_view shown_key, std::string_view value);
std::string place_not_restored_line(std::string_view why);
std::string place_off_screen_line(int x, int y);
std::string place_unreadable_line(std::string_view path, std::string_view why);
std::string place_not_saved_line(std::string_view why);

// --- the global hotkeys -----------------------------------------------------------------------------
// `where` names the setting: "设置文件 [hotkeys] hide".
std::string hotkey_setting_name(std::string_view section, std::string_view key);
std::string hotkey_invalid_line(std::string_view where, std::string_view given, std::string_view why,
                                std::string_view fallback);
std::string hotkey_duplicate_line(std::string_view where, std::string_view given, std::string_view fallback);
std::string hotkey_default_taken_line(std::string_view where, std::string_view fallback,
                                      std::string_view what);
// A combination with what it does: "Ctrl+Alt+H（显示/隐藏窗口）".
std::string hotkey_named(std::string_view combo, std::string_view what);
std::string hotkey_grab_failed_line(std::string_view named, std::string_view why);
// "全局热键已注册：" + each combination and what it does.
std::string hotkeys_registered_line(const std::vector<std::pair<std::string, std::string_view>>& registered);
// The page's notice when some could not be registered (`failed`: their names, joined).
std::string hotkeys_failed_notice(std::string_view failed, std::string_view section);
inline constexpr std::string_view kNameSeparator = "、";
std::string hotkeys_unavailable_line(std::string_view why);

}  // namespace tarrowin
