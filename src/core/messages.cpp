#include "core/messages.h"

#include <cstdio>

#include "core/platform.h"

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

std::string log_note(const std::optional<std::string>& log_path) {
    return log_path ? "详细记录已写入：\n" + *log_path : std::string();
}

}  // namespace

std::string fatal_box_text(FatalIntro intro, std::string_view message,
                           const std::optional<std::string>& log_path) {
    std::string text(intro == FatalIntro::runtime_found     ? kIntroFound
                     : intro == FatalIntro::runtime_missing ? kIntroRuntimeMissing
                                                            : kIntroFilesMissing);
    text += "\n\n";
    text += message;
    text += "\n\n";
    text += kCopyHint;
    if (log_path) text += "\n\n" + log_note(log_path);
    return text;
}

std::string crash_code_line(std::uint32_t code) {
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
    std::string line =
        std::string(engine) + " 运行时版本 " + (version.empty() ? "取不到" : std::string(version));
    if (missing.empty()) return line + "，可选接口齐全";
    line += "，缺少可选接口：";
    for (std::size_t i = 0; i < missing.size(); ++i) line += (i ? "；" : "") + missing[i];
    return line;
}

std::string renderer_choice_line(const std::optional<std::string>& gl_renderer, CompositingReason reason) {
    const std::string name = "图形渲染器 = " + gl_renderer.value_or("取不到");
    switch (reason) {
        case CompositingReason::asked_on: return name + "（按 TARROWIN_COMPOSITING=on 使用网页合成）";
        case CompositingReason::asked_off: return name + "（按 TARROWIN_COMPOSITING=off 关闭网页合成）";
        case CompositingReason::software: return name + "（软件渲染，关闭网页合成）";
        case CompositingReason::hardware: break;
    }
    return name + "（使用网页合成）";
}

std::string renderer_loss_line(RendererLoss why) {
    std::string_view what = "崩溃";
    switch (why) {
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
    return "设置文件 " + std::string(path) + " " + std::string(problem) + "（已忽略）";
}

std::string settings_bad_line(std::size_t number, std::string_view body) {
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

std::string place_off_screen_line(int x, int y) {
    return "窗口位置未恢复：(" + std::to_string(x) + ", " + std::to_string(y) + ") 不在任何已连接的显示器上";
}

std::string place_unreadable_line(std::string_view path, std::string_view why) {
    return "窗口位置未保存：设置文件无法读取：" + std::string(path) + "（" + std::string(why) + "）";
}

std::string place_not_saved_line(std::string_view why) { return "窗口位置未保存：" + std::string(why); }

std::string hotkey_setting_name(std::string_view section, std::string_view key) {
    return "设置文件 [" + std::string(section) + "] " + std::string(key);
}

std::string hotkey_invalid_line(std::string_view where, std::string_view given, std::string_view why,
                                std::string_view fallback) {
    return std::string(where) + " = " + std::string(given) + " 无效：" + std::string(why) + "；改用默认的 " +
           std::string(fallback);
}

std::string hotkey_duplicate_line(std::string_view where, std::string_view given, std::string_view fallback) {
    return std::string(where) + " = " + std::string(given) + " 与前面的热键重复；改用默认的 " +
           std::string(fallback);
}

std::string hotkey_default_taken_line(std::string_view where, std::string_view fallback,
                                      std::string_view what) {
    return std::string(where) + "：默认的 " + std::string(fallback) + " 已被前面的热键占用，" +
           std::string(what) + "没有热键";
}

std::string hotkey_named(std::string_view combo, std::string_view what) {
    return std::string(combo) + "（" + std::string(what) + "）";
}

std::string hotkey_grab_failed_line(std::string_view named, std::string_view why) {
    return "全局热键 " + std::string(named) + " 无法注册：" + std::string(why) + "；窗口照常可用";
}

std::string hotkeys_registered_line(const std::vector<std::pair<std::string, std::string_view>>& registered) {
    std::string line = "全局热键已注册：";
    for (std::size_t i = 0; i < registered.size(); ++i)
        line += (i ? "，" : "") + registered[i].first + " " + std::string(registered[i].second);
    return line;
}

std::string hotkeys_failed_notice(std::string_view failed, std::string_view section) {
    return "热键 " + std::string(failed) + " 已被其他程序占用或无法注册，可在 settings.ini 的 [" +
           std::string(section) + "] 里换一个组合";
}

std::string hotkeys_unavailable_line(std::string_view why) { return "全局热键不可用：" + std::string(why); }

std::string hotkey_action_unavailable_line(std::string_view what, std::string_view why) {
    return std::string(what) + "不可用，不注册它的热键：" + std::string(why);
}

std::string instance_check_failed_line(std::string_view why) {
    return "无法确认是否已有 Tarrowin 在运行（" + std::string(why) + "），照常启动";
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
    if (error.kind == SaveDialogError::Kind::already_open) return std::string(kSaveDialogAlreadyOpen);
    return error.call + ": " + error.system_text;
}

std::string link_error_text(const LinkError& error) {
    if (error.kind == LinkError::Kind::scheme_refused) return std::string(kUrlRefused);
    return open_link_failed(error.code);
}

std::string call_failed_with_code(std::string_view call, unsigned long code) {
    return std::string(call) + " failed with error " + std::to_string(code);
}

std::string window_size_out_of_range(double width, double height) {
    return "window size out of range: " + std::to_string(width) + " x " + std::to_string(height);
}

std::string window_error_text(const WindowError& error) {
    if (error.kind == WindowError::Kind::size_out_of_range)
        return window_size_out_of_range(error.width, error.height);
    return call_failed_with_code(error.call, error.code);
}

std::string thread_start_error_text(const ThreadStartError& error) {
    if (!error.system_text.empty()) return error.system_text;
    return call_failed_with_code(error.call, error.code);
}

std::string save_dialog_failed(std::string_view why) { return "无法打开保存窗口：" + std::string(why); }

std::string save_failed(std::string_view why) { return "保存失败：" + std::string(why); }

std::string open_link_failed(long long code) { return "打开链接失败(代码 " + std::to_string(code) + ")"; }

std::string notice_box_unavailable_line(std::string_view why) {
    return "无法显示提示框（" + std::string(why) + "）";
}

std::string x_grab_error(bool taken, std::string_view x_text) {
    if (taken) return "已被另一个程序占用（X 错误 " + std::string(x_text) + "）";
    return "X 错误 " + std::string(x_text);
}

std::string hotkey_regrab_failed_line(std::string_view combo, std::string_view why) {
    return "全局热键 " + std::string(combo) + " 换键盘布局后无法注册：" + std::string(why);
}

std::string clipboard_format_failed(unsigned format) {
    return "写入剪贴板失败(格式 " + std::to_string(format) + ")";
}

std::string clipboard_error_text(const ClipboardError& error) {
    switch (error.kind) {
        case ClipboardError::Kind::busy: return std::string(kClipboardBusy);
        case ClipboardError::Kind::alloc_failed: return std::string(kClipboardAllocFailed);
        case ClipboardError::Kind::lock_failed: return std::string(kClipboardLockFailed);
        case ClipboardError::Kind::format_refused: return clipboard_format_failed(error.format);
        case ClipboardError::Kind::system: break;
    }
    return error.call + ": " + error.system_text;
}

std::string clipboard_check_error_text(const ClipboardError& error) {
    if (error.kind == ClipboardError::Kind::busy) return std::string(kClipboardBusyAtCheck);
    return clipboard_error_text(error);
}

}  // namespace tarrowin
