// Texts of the start-up failure and crash notice boxes, and the log lines that go with them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarrowin {

inline constexpr std::string_view kFatalCaption = "Tarrowin - 启动失败";
inline constexpr std::string_view kCrashCaption = "Tarrowin - 崩溃";
inline constexpr std::string_view kFatalLogBanner = "-------- 启动失败 --------";
inline constexpr std::string_view kCrashLogBanner = "-------- 程序崩溃 --------";
inline constexpr std::string_view kCopyHint = "（按 Ctrl+C 可复制本框文字）";
inline constexpr std::string_view kRuntimeMissingLine = "WebView2 = 未找到（界面会画不出来）";
// Logged when the crash filter had been replaced by something loaded after it, and was put back.
inline constexpr std::string_view kCrashFilterReclaimed = "崩溃处理被别的模块换掉了，已换回";

// What the start-up failure box says first: how things stand with the web runtime.
enum class FatalIntro {
    runtime_found,    // an error the program did not handle
    runtime_missing,  // how to install the runtime
    files_missing,    // the program's own files are not beside it (run from inside the zip)
};

// intro, two LF, message, two LF, hint, and the log note when a path is known.
std::string fatal_box_text(FatalIntro intro, std::string_view message,
                           const std::optional<std::string>& log_path);

// The log line when the runtime's folder scan (the header's line) and the runtime's loader do
// not agree; the loader's answer is the one the program goes by.
std::string runtime_disagreement_line(std::string_view scan, std::string_view loader);

// "原生崩溃，异常码 0x" + eight upper-case hex digits.
std::string crash_code_line(std::uint32_t code);
std::string crash_box_text(std::uint32_t code, const std::optional<std::string>& log_path);

// "file:line:col" + LF + message, the internal-error hook's report.
std::string internal_error_message(std::string_view file, unsigned line, unsigned column,
                                   std::string_view message);

}  // namespace tarrowin
