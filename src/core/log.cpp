#include "core/log.h"

#include <cstdio>

namespace tarrowin {

std::string format_log_line(const LocalTime& t, std::string_view text) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d  ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string line(stamp);
    line.append(text);
    line += '\n';
    return line;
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

}  // namespace tarrowin
