// Helper processes of this same executable (notice boxes, the crash report), started through
// /proc/self/exe itself: the path it links to reads "… (deleted)" once a package upgrade has
// replaced the file under a running program, but the link still opens the running image.
#pragma once
#include <sys/types.h>

#include <expected>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tarrowin {

// The helpers' own environment variables all begin with this; a helper never passes them on.
inline constexpr const char* kHelperVarPrefix = "TARROWIN_NOTICE_";

// The argument and environment vectors of a helper, built in full beforehand, so that a forked
// child of a process with threads can start it without allocating.
class SelfExec {
public:
    // This process's environment without the helpers' variables, plus `extra` (name, value).
    explicit SelfExec(std::initializer_list<std::pair<const char*, std::string>> extra);
    SelfExec(const SelfExec&) = delete;
    SelfExec& operator=(const SelfExec&) = delete;

    // The value of the last extra variable, to be filled in after a fork.
    [[nodiscard]] char* last_value();
    // Starts the helper; the error is the errno of the failed start.
    [[nodiscard]] std::expected<pid_t, int> spawn();
    // In a forked child: replaces the process with the helper, or ends it with exit code 1.
    // Async-signal-safe.
    [[noreturn]] void exec_or_exit();

private:
    std::vector<std::string> env_;
    std::vector<char*> envp_;
    std::string arg0_;
    char* argv_[2] = {nullptr, nullptr};
};

}  // namespace tarrowin
