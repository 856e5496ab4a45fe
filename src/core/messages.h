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

#include "core/platform_errors.h"
#include "core/renderer_loss.h"
#include "core/single_instance.h"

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
// A page load the engine completed unsuccessfully, with its error status (WebView2's
// COREWEBVIEW2_WEB_ERROR_STATUS value).
std::string page_load_failed_line(int status);
inline constexpr std::string_view kLogNormalExit = "程序正常退出";

// The graphics renderer's line: its name (or that it could not be had) and the choice made.
enum class CompositingReason { asked_on, asked_off, software, hardware };
// Without a GPU device, where no renderer was asked for its name.
inline constexpr std::string_view kNoGpuDeviceLine = "图形渲染器 = 没有 GPU 设备（软件渲染，关闭网页合成）";
std::string renderer_choice_line(const std::optional<std::string>& gl_renderer, CompositingReason reason);

// --- the page's renderer --------------------------------------------------------------------------
// "页面渲染进程丢失（" + what happened + "）"; for WebView2's browser process, that the view is
// made anew.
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
// Why a written key combination is not one (the `why` of hotkey_invalid_line).
inline constexpr std::string_view kComboEmpty = "是空的";
std::string combo_name_missing(std::string_view text);  // "Ctrl++H": a "+" with no name beside it
std::string combo_modifier_twice(std::string_view modifier);
std::string combo_two_keys(std::string_view first, std::string_view second);
std::string combo_unknown_key(std::string_view name);
inline constexpr std::string_view kComboModifiersOnly = "只有修饰键，缺少一个字母、数字或 F1–F24";
inline constexpr std::string_view kComboWithoutCtrlAltSuper =
    "至少要有 Ctrl、Alt 或 Super 之一，否则会占用游戏里要用的按键";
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
// A combination that could not be registered, with why, as the self-check lists it.
std::string hotkey_failure_named(std::string_view named, std::string_view why);
// "全局热键已注册：" + each combination and what it does.
std::string hotkeys_registered_line(const std::vector<std::pair<std::string, std::string_view>>& registered);
// The page's notice when some could not be registered (`failed`: their names, joined).
std::string hotkeys_failed_notice(std::string_view failed, std::string_view section);
inline constexpr std::string_view kNameSeparator = "、";
std::string hotkeys_unavailable_line(std::string_view why);
// An action whose hotkey is not registered on this system (`what` the action, `why` the reason).
std::string hotkey_action_unavailable_line(std::string_view what, std::string_view why);

// --- one running copy per profile ---------------------------------------------------------------
// A second start's one log line (it writes no header: the run it would head never happens) when
// it has handed over to the running copy, which has shown its window.
inline constexpr std::string_view kLogOtherShown =
    "已有一个 Tarrowin 在运行（同一份进度）：已把它的窗口调到前面，本次启动退出";
// The running copy's log line when a second start asked for its window.
inline constexpr std::string_view kLogShownForSecondStart = "再次启动：已显示窗口并调到前面";
// The notice box of a second start that cannot hand over as usual.
inline constexpr std::string_view kAlreadyRunningCaption = "Tarrowin - 已在运行";
// The other edition holds the profile (WebKitGTK shares no storage between two processes, so
// the two editions take turns): its window is shown, and the box says why this one ends.
std::string other_edition_line(Edition running);
std::string other_edition_box_text(Edition running, Edition started);
// The holder did not answer in time (stopped, frozen); its process id when its record was read.
std::string not_answering_line(std::optional<long> pid);
std::string not_answering_box_text(std::optional<long> pid);
// The start-up failure's message when the profile's lock cannot be had at all.
std::string profile_lock_failed(std::string_view folder, std::string_view why);
// The running copy cannot take second starts' requests (they then say it is not answering).
std::string instance_listener_failed_line(std::string_view why);

// --- the page's commands --------------------------------------------------------------------------
inline constexpr std::string_view kUrlRefused = "只允许打开 http/https 链接";
// The platform calls' errors (core/platform_errors.h) as the page's rejection or the log reads them.
// A link refused, or not taken by the system's browser ("打开链接失败(代码 2)").
std::string link_error_text(const LinkError& error);
std::string window_error_text(const WindowError& error);
// The refusal of a size the shared rule or the platform's own limit turns down.
std::string window_size_out_of_range(double width, double height);
// "SetWindowPos failed with error 5": a call that gave only an error code.
std::string call_failed_with_code(std::string_view call, unsigned long code);

// --- files ----------------------------------------------------------------------------------------
// Why a file could not be read: the OS's own words, or what this program refused.
std::string file_read_error_text(const FileReadError& error);
// Why a file could not be replaced, in the same manner.
std::string file_write_error_text(const FileWriteError& error);
inline constexpr std::string_view kNotRegularFile = "不是普通文件";
std::string save_dialog_error_text(const SaveDialogError& error);
// A failed save_file, by its step: the dialog, or the writing (`why`: the worded error).
std::string save_dialog_failed(std::string_view why);
std::string save_failed(std::string_view why);

// --- the platforms' own dialogs and boxes -----------------------------------------------------------
inline constexpr std::string_view kButtonCancel = "取消";
inline constexpr std::string_view kButtonOk = "确定";
inline constexpr std::string_view kButtonSave = "保存";
inline constexpr std::string_view kButtonOpen = "打开";
inline constexpr std::string_view kAllFilesFilter = "所有文件";
inline constexpr std::string_view kOpenDialogTitle = "Tarrowin - 选择文件";
inline constexpr std::string_view kSaveDialogAlreadyOpen = "已有一个保存窗口打开";
std::string notice_box_unavailable_line(std::string_view why);

// --- the self-check: its report, its answer to the page and its log line ---------------------------
enum class CheckId;
enum class CheckVerdict;
std::string_view check_name(CheckId id);
std::string_view verdict_word(CheckVerdict v);
std::string_view overall_word(CheckVerdict v);
// "2 项通过，1 项警告，0 项失败"
std::string check_counts_text(int passed, int warned, int failed);
// What the clipboard round trip writes, followed by the time (so a leftover of an earlier run
// differs); the player's clipboard holds it for a moment, or keeps it when it cannot be put back.
inline constexpr std::string_view kClipboardProbe = "Tarrowin 自检 剪贴板测试 ";
std::string check_ms_text(double ms);             // "420 毫秒"
std::string check_mib_text(std::uint64_t bytes);  // "40.0 MiB"
std::string check_scale_text(double scale);       // "150%"
inline constexpr std::string_view kCheckNotMeasured = "没有测到";
// A time with what it means: nothing added when it passes, "（偏慢）" or "（太慢）" otherwise.
std::string check_time_text(double ms, CheckVerdict v);
inline constexpr std::string_view kCheckCannotHave = "取不到";
// The engine: no version (the engine's reason), the optional parts it has and lacks (joined).
std::string check_engine_no_version(std::string_view why);
std::string check_engine_has(std::string_view names);
std::string check_engine_lacks(std::string_view names);
// The window: its faults ("问题：…"), its warnings ("注意：…") and its lines.
inline constexpr std::string_view kCheckNoWindow = "取不到窗口";
inline constexpr std::string_view kCheckSystemFrame = "有系统边框或标题栏";
inline constexpr std::string_view kCheckTaskbarButton = "在任务栏有按钮";
inline constexpr std::string_view kCheckLayered = "是分层窗口（透明处会画成不透明）";
std::string check_topmost_mismatch(bool topmost, bool pinned);
inline constexpr std::string_view kCheckNoSize = "窗口没有大小";
std::string check_scale_mismatch(double window_scale, double monitor_scale);
inline constexpr std::string_view kCheckNoMonitor = "找不到窗口所在的显示器";
inline constexpr std::string_view kCheckLargerThanMonitor = "窗口比显示器大";
std::string check_window_summary(int width, int height, double scale);
std::string check_styles_line(std::string_view styles);
std::string check_monitor_line(int width, int height, double scale);
std::string check_problem_line(std::string_view problem);
std::string check_note_line(std::string_view note);
// The hotkeys as registration left them.
std::string check_hotkeys_unavailable(std::string_view why);
inline constexpr std::string_view kCheckNoHotkeys = "设置里没有要注册的热键";
std::string check_hotkey_registered_line(std::string_view named);
std::string check_hotkey_failed_line(std::string_view named);
std::string check_hotkeys_registered(std::size_t count);
std::string check_hotkeys_some_failed(std::size_t count);
// Registered, but they see only the keys typed into some windows (XWayland).
std::string check_hotkeys_limited(std::size_t count);
// The page's storage.
inline constexpr std::string_view kCheckStorageWorks = "可读可写";
std::string check_storage_failed(std::string_view why);
// Memory: the host's and the engine's (nothing: it cannot be had).
std::string check_memory_summary(const std::optional<std::uint64_t>& host_bytes,
                                 const std::optional<std::uint64_t>& browser_bytes, int browser_processes);
inline constexpr std::string_view kCheckHostMemoryHigh = "程序本身占用偏多";
inline constexpr std::string_view kCheckBrowserMemoryHigh = "网页引擎占用偏多";
// The clipboard round trip (`why`: the worded ClipboardError).
std::string check_clipboard_unreadable(std::string_view why);
// A clipboard with more than plain text on it (`formats`: what would be lost, a few named).
std::string check_clipboard_not_run(const std::vector<std::string>& formats);
std::string check_clipboard_write_failed(std::string_view why);
std::string check_clipboard_read_back_failed(std::string_view why);
inline constexpr std::string_view kCheckClipboardNoKeeper =
    "没有测：桌面没有剪贴板管理器，放回的文字会在本程序退出时消失，不去动它";
inline constexpr std::string_view kCheckClipboardDiffers = "读回的文字与写入的不同";
std::string check_clipboard_not_restored(std::string_view why);
inline constexpr std::string_view kCheckClipboardTextBack = "原来的文字已放回";
inline constexpr std::string_view kCheckClipboardEmptied = "剪贴板原来是空的，已清空";
std::string check_clipboard_passed(std::string_view kept);
// The report file: its title, its header lines ("时间 = …"), then a block per check.
inline constexpr std::string_view kCheckReportTitle = "Tarrowin 自检报告";
std::string check_report_field(std::string_view field_word, std::string_view value);
inline constexpr std::string_view kCheckFieldTime = "时间";
inline constexpr std::string_view kCheckFieldVersion = "版本";
inline constexpr std::string_view kCheckFieldProgram = "程序";
inline constexpr std::string_view kCheckFieldLog = "日志";
inline constexpr std::string_view kCheckFieldPage = "页面";
inline constexpr std::string_view kCheckFieldVerdict = "结论";
// "全部通过（8 项通过，0 项警告，0 项失败）"
std::string check_overall_text(CheckVerdict v, std::string_view counts);
// "[通过] 网页引擎：summary"
std::string check_block_line(CheckVerdict v, CheckId id, std::string_view summary);
inline constexpr std::string_view kCheckNoWritableFolder = "找不到可写的文件夹";
inline constexpr std::string_view kSelfCheckUnsupported = "这个版本的程序不支持自检";
// The page's answer and the log's line when the report could not be written.
std::string check_report_not_written(std::string_view why);
std::string self_check_log_line(CheckVerdict v, std::string_view counts, std::string_view report_path);
std::string self_check_not_written_log_line(CheckVerdict v, std::string_view why);

// --- the Linux desktop ------------------------------------------------------------------------------
inline constexpr std::string_view kWaylandViaX11Line =
    "Wayland 会话：经 X11（XWayland）显示，窗口才能置顶、不占任务栏";
inline constexpr std::string_view kWaylandAloneLine =
    "Wayland 会话且没有 X11：窗口无法保持置顶，也会出现在任务栏";
inline constexpr std::string_view kWaylandNoHotkeys =
    "Wayland 不让程序注册全局按键（只有 X11 / XWayland 下才有）";
// What a player can expect of the hotkeys under XWayland.
inline constexpr std::string_view kXWaylandHotkeysLine =
    "XWayland 下全局热键只在键盘焦点位于 X11 窗口（经 XWayland 运行的程序，如多数游戏）时有效；"
    "焦点在 Wayland 原生窗口上时按下不会被收到";
// Why a hotkey could not be registered (the `why` of the grab's log lines and the self-check).
std::string hotkey_grab_error_text(const HotkeyGrabError& error);
inline constexpr std::string_view kKeyNotOnLayout = "当前键盘布局里没有这个键";
std::string hotkey_regrab_failed_line(std::string_view combo, std::string_view why);

// --- Windows: a second copy ----------------------------------------------------------------------
// Every start on Windows opens its own window; the global hotkeys belong to the copy started
// first, so in any later one they do nothing (for the log, and once in its window).
inline constexpr std::string_view kSecondCopyLine =
    "另一个 Tarrowin 已经在运行：全局热键归先打开的那个，在这个窗口里按 Ctrl+Alt+H 等热键只会作用于那个窗口";
inline constexpr std::string_view kSecondCopyNotice =
    "另一个 Tarrowin 已经在运行，热键（如 Ctrl+Alt+H）只对先打开的那个窗口有效";

// --- WebView2 ---------------------------------------------------------------------------------------
// Why the overlay offers no click-through on Windows, for the log. A window lets clicks through
// only when layered and transparent; made layered, a window whose web view draws through
// DirectComposition (WS_EX_NOREDIRECTIONBITMAP) shows the page's transparent pixels white, and
// the web view's own child window still takes the clicks. No host is known to ship both.
inline constexpr std::string_view kNoClickThrough =
    "Windows 上做不到——窗口一旦设成可穿透，WebView2 会把透明处画成白色，它自己的子窗口也照样接住点击";
// The optional interfaces a runtime may lack, each with what its absence costs (the start-up
// log's runtime line), and with what it is for (the self-check's list).
inline constexpr std::string_view kMissingController2 = "ICoreWebView2Controller2（背景只靠环境变量透明）";
inline constexpr std::string_view kMissingController4 = "ICoreWebView2Controller4（拖进窗口的文件挡不住）";
inline constexpr std::string_view kMissingSettings5 = "ICoreWebView2Settings5（捏合缩放关不掉）";
inline constexpr std::string_view kMissingSettings9 = "ICoreWebView2Settings9（标题栏拖动改走页面脚本）";
inline constexpr std::string_view kMissingWebView19 = "ICoreWebView2_19（内存目标设不了）";
inline constexpr std::string_view kFeatureController2 = "ICoreWebView2Controller2（透明背景）";
inline constexpr std::string_view kFeatureController4 = "ICoreWebView2Controller4（拦住拖入的文件）";
inline constexpr std::string_view kFeatureSettings5 = "ICoreWebView2Settings5（关掉双指缩放）";
inline constexpr std::string_view kFeatureSettings9 = "ICoreWebView2Settings9（标题栏拖动）";
inline constexpr std::string_view kFeatureWebView19 = "ICoreWebView2_19（后台省内存）";
inline constexpr std::string_view kWebViewNotMadeYet = "网页视图还没有建好";
// The runtime's folder scan and its loader, for runtime_disagreement_line: what each found.
std::string runtime_found(std::string_view where_or_version);
std::string runtime_not_found(std::string_view detail = {});

// --- the Linux self-check's optional features -----------------------------------------------------
inline constexpr std::string_view kFeatureCompositing = "硬件合成";
inline constexpr std::string_view kFeatureX11Hotkeys = "X11（全局热键）";
inline constexpr std::string_view kFeatureTransparency = "窗口透明";

// --- the Windows clipboard --------------------------------------------------------------------------
inline constexpr std::string_view kClipboardBusy = "剪贴板被其他程序占用，请稍后重试";
inline constexpr std::string_view kClipboardBusyAtCheck = "剪贴板被其他程序占用";  // the self-check's finding
inline constexpr std::string_view kClipboardAllocFailed = "剪贴板内存分配失败";
inline constexpr std::string_view kClipboardLockFailed = "剪贴板内存锁定失败";
// A failed copy as the page's rejection reads it ("请稍后重试" when the clipboard is busy).
std::string clipboard_error_text(const ClipboardError& error);
// The self-check's own reading or emptying of the clipboard: a busy clipboard is a finding.
std::string clipboard_check_error_text(const ClipboardError& error);

}  // namespace tarrowin
