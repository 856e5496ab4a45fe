/*
 * Builds the start-up log's lines, and finds and writes the log file through the Platform
 * interface. Each append_log_line call chooses the file again with log_file_path. That function
 * tries the log_candidates places in order and takes the first whose folder can be made and whose
 * file can be appended to. An oversized file is then emptied before one time-stamped line is
 * added.
 */
#include "core/log.h"

#include <cstdio>

namespace tarrowin {

std::string format_log_line(const LocalTime& t, std::string_view text) {
    char stamp[48];
    // Zero-padded date and time fields, followed by two blanks that separate the stamp from the
    // text.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d  ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string line(stamp);
    line.append(text);
    // Each call adds one newline to end the entry, so callers pass their text without a trailing
    // one.
    line += '\n';
    return line;
}

std::vector<std::string> log_header_lines(const LogHeaderFacts& f) {
    std::vector<std::string> lines{"================ 程序启动 ================",
                                   "exe = " + f.exe_path.value_or("取不到"), f.runtime_line};
    if (f.log_path) lines.push_back("日志 = " + *f.log_path);
    return lines;
}

std::vector<std::string> log_candidates(Platform& p) {
    std::vector<std::string> out;
    // An executable path with no folder part gives no candidate beside the executable.
    if (const auto exe = p.executable_path(); exe && !parent_folder(p, *exe).empty())
        out.push_back(join_path(p, parent_folder(p, *exe), kLogFileName));
    if (const auto state = p.user_state_folder())
        out.push_back(join_path(p, join_path(p, *state, kLogFolderName), kLogFileName));
    if (const auto temp = p.temp_folder()) out.push_back(join_path(p, *temp, kLogFileName));
    return out;
}

std::optional<std::string> log_file_path(Platform& p) {
    // Each call probes the places again and may create folders, so the chosen place can change
    // between lines if one stops being writable.
    for (const std::string& candidate : log_candidates(p))
        if (p.make_folders(std::string(parent_folder(p, candidate))) && p.can_append(candidate))
            return candidate;
    return std::nullopt;
}

std::optional<std::string> log_file_path() { return log_file_path(platform()); }

void append_log_line(Platform& p, std::string_view text) {
    const auto path = log_file_path(p);
    // When no place is usable, the line is dropped without any report.
    if (!path) return;
    // The size is checked only when it can be read. With the limit of 65536, a file of 65537 bytes
    // is emptied first; a file of exactly 65536 bytes is not.
    if (const auto size = p.file_size(*path); size && log_needs_truncation(*size)) p.truncate_file(*path);
    p.append_to_file(*path, format_log_line(p.local_time(), text));
}

void append_log_line(std::string_view text) { append_log_line(platform(), text); }

std::string setup_line(std::string_view shell_word) {
    return std::string(shell_word) + " setup 完成（窗口/WebView 已建）";
}

std::string runtime_features_line(std::string_view engine, std::string_view version,
                                  const std::vector<std::string>& missing) {
    std::string line =
        std::string(engine) + " 运行时版本 " + (version.empty() ? "取不到" : std::string(version));
    if (missing.empty()) return line + "，可选接口齐全";
    line += "，缺少可选接口：";
    // Names are joined with a separator placed before each name except the first.
    for (std::size_t i = 0; i < missing.size(); ++i) line += (i ? "；" : "") + missing[i];
    return line;
}

}  // namespace tarrowin
