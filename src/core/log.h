// Startup log: line format, size rule, header lines, and the places it may go, in order:
// beside the executable, the per-user state folder + "Tarrowin", the temporary folder. The
// file work itself is the platform's (core/platform.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/product.h"

namespace tarrowin {

inline constexpr std::string_view kLogFileName = "启动日志.txt";
inline constexpr std::string_view kLogFolderName = TARROWIN_PRODUCT_NAME;
inline constexpr std::uint64_t kLogSizeLimit = 65536;

// "2026-03-07 09:05:02  text\n"; line breaks inside `text` are kept as they are.
std::string format_log_line(const LocalTime& t, std::string_view text);

// A file larger than the limit is emptied before the next line.
inline bool log_needs_truncation(std::uint64_t size) { return size > kLogSizeLimit; }

struct LogHeaderFacts {
    std::optional<std::string> exe_path;
    std::string runtime_line;  // "WebView2 = …" on Windows, "WebKitGTK = …" on Linux
    std::optional<std::string> log_path;
};
std::vector<std::string> log_header_lines(const LogHeaderFacts& facts);

// Lines written by the start-up sequence.
inline constexpr std::string_view kLogPageLoadStarted = "页面加载开始";
inline constexpr std::string_view kLogPageLoadFinished = "页面加载完成";
inline constexpr std::string_view kLogNormalExit = "程序正常退出";
std::string setup_line(std::string_view shell_word);

// The web runtime in use, once its view exists: its own version string, and the optional
// interfaces it lacks, each named with what its absence costs (none: "可选接口齐全").
std::string runtime_features_line(std::string_view engine, std::string_view version,
                                  const std::vector<std::string>& missing);

// The places the log may go, in order of preference.
std::vector<std::string> log_candidates(Platform& p);
// The first place whose folder can be had and whose file can be opened for appending.
std::optional<std::string> log_file_path(Platform& p);
std::optional<std::string> log_file_path();  // on the registered platform
// Appends one line to the log (emptying a file over the limit first); never fails visibly.
void append_log_line(Platform& p, std::string_view text);
void append_log_line(std::string_view text);  // on the registered platform

}  // namespace tarrowin
