// The startup log's file work on Linux: beside the executable, else the per-user state
// folder ($XDG_STATE_HOME or ~/.local/state) + "Tarrowin", else the temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/log.h"
#include "linux/executable_path.h"

namespace tarrowin {
namespace {

namespace fs = std::filesystem;

// Places in order of preference: beside the executable, then the state folder (XDG_STATE_HOME only
// when absolute, else HOME's .local/state), then TMPDIR when absolute, else /tmp, so the list
// always ends with a temporary place.
std::vector<fs::path> candidates() {
    std::vector<fs::path> out;
    if (auto exe = executable_path()) out.push_back(fs::path(*exe).parent_path() / kLogFileName);
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        out.push_back(fs::path(state) / kLogFolderName / kLogFileName);
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        out.push_back(fs::path(home) / ".local/state" / kLogFolderName / kLogFileName);
    const char* tmp = std::getenv("TMPDIR");
    out.push_back(fs::path(tmp && *tmp == '/' ? tmp : "/tmp") / kLogFileName);
    return out;
}

LocalTime now_local() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

std::optional<std::string> log_file_path() {
    for (const auto& candidate : candidates()) {
        std::error_code ec;
        const fs::path folder = candidate.parent_path();
        // A candidate whose folder is missing and cannot be made is skipped; one is returned only
        // after its file opened for appending, so the first writable place wins.
        if (!fs::exists(folder, ec) && !fs::create_directories(folder, ec)) continue;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        ::close(fd);
        return candidate.string();
    }
    return std::nullopt;
}

void append_log_line(std::string_view text) {
    // The path is worked out anew for every line, creating folders and the file as needed.
    const auto path = log_file_path();
    if (!path) return;
    struct stat st{};
    // An oversized log is emptied before this line is appended, so the new line starts the file
    // again.
    if (::stat(path->c_str(), &st) == 0 && log_needs_truncation(static_cast<std::uint64_t>(st.st_size)))
        (void)::truncate(path->c_str(), 0);
    const int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // The time is taken when the line is written, not when the path was chosen.
    const std::string line = format_log_line(now_local(), text);
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace tarrowin
