// Startup log: line format, size rule, header lines and candidate order. The file work
// itself lives in each platform's log_file.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarrowin {

inline constexpr std::string_view kLogFileName = "启动日志.txt";
inline constexpr std::string_view kLogFolderName = "Tarrowin";
inline constexpr std::uint64_t kLogSizeLimit = 65536;

struct LocalTime {
    int year, month, day, hour, minute, second;
};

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

// The platform's half: appends one line (never fails visibly) and reports where the log is.
void append_log_line(std::string_view text);
std::optional<std::string> log_file_path();

}  // namespace tarrowin
