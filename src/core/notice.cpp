/*
 * Builds the texts of the start-up failure and crash notice boxes, and two log lines, from fixed
 * strings plus the facts the caller passes in. fatal_box_text puts one of three intros first,
 * chosen by FatalIntro. It then adds the caller's message, the copy hint and, only when a log path
 * is known, a note naming that path. crash_box_text wraps a formatted exception code in the same
 * way. The functions share no state, and each returns a new string.
 */
#include "core/notice.h"

#include <cstdio>

namespace tarrowin {
namespace {

constexpr std::string_view kIntroFound = "程序遇到了没能处理的错误。";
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

// Returns an empty string when no log path is known, so a caller may append the result without
// checking first.
std::string log_note(const std::optional<std::string>& log_path) {
    return log_path ? "详细记录已写入：\n" + *log_path : std::string();
}

}  // namespace

std::string fatal_box_text(FatalIntro intro, std::string_view message,
                           const std::optional<std::string>& log_path) {
    // Any FatalIntro other than runtime_found and runtime_missing falls through to the
    // files-missing intro.
    std::string text(intro == FatalIntro::runtime_found     ? kIntroFound
                     : intro == FatalIntro::runtime_missing ? kIntroRuntimeMissing
                                                            : kIntroFilesMissing);
    text += "\n\n";
    text += message;
    text += "\n\n";
    text += kCopyHint;
    // The blank-line separator is added only together with the note, so a box with no log path
    // ends right at the copy hint.
    if (log_path) text += "\n\n" + log_note(log_path);
    return text;
}

std::string crash_code_line(std::uint32_t code) {
    // Sixteen bytes hold the eight digits and the terminator. Codes are zero-padded: code 5 prints
    // as 00000005, and 0xC0000005 prints as C0000005.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(code));
    return std::string("原生崩溃，异常码 0x") + hex;
}

std::string crash_box_text(std::uint32_t code, const std::optional<std::string>& log_path) {
    std::string text = "程序崩溃了（不是普通报错，是底层异常）。\n\n";
    text += crash_code_line(code);
    text += "\n\n";
    text += kCopyHint;
    text += "\n\n";
    text += log_note(log_path);
    return text;
}

std::string internal_error_message(std::string_view file, unsigned line, unsigned column,
                                   std::string_view message) {
    std::string text(file);
    text += ":" + std::to_string(line) + ":" + std::to_string(column) + "\n";
    text += message;
    return text;
}

std::string runtime_disagreement_line(std::string_view scan, std::string_view loader) {
    return "WebView2 检查不一致：目录扫描 " + std::string(scan) + "，加载器 " + std::string(loader) +
           "；以加载器为准";
}

}  // namespace tarrowin
