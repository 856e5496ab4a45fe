/*
 * Builds a helper's argument and environment vectors once, at construction: this process's
 * environment without the helper variables, plus the given extras, with envp_ pointing into env_'s
 * own strings. spawn and exec_or_exit then only hand these prepared arrays to /proc/self/exe. A
 * forked child can start the helper without allocating, after writing the last extra variable's
 * value in place through last_value.
 */
#include "linux/linux_self_exec.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tarrowin {
namespace {
constexpr const char* kSelf = "/proc/self/exe";
}

SelfExec::SelfExec(std::initializer_list<std::pair<const char*, std::string>> extra)
    : arg0_(program_invocation_name ? program_invocation_name : "tarrowin") {
    const std::size_t prefix = std::strlen(kHelperVarPrefix);
    // Every inherited variable with the helper prefix is dropped, so one helper's settings never
    // reach the next.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kHelperVarPrefix, prefix) != 0) env_.emplace_back(*e);
    for (const auto& [name, value] : extra) env_.push_back(std::string(name) + "=" + value);
    envp_.reserve(env_.size() + 1);
    for (auto& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    argv_[0] = arg0_.data();
}

char* SelfExec::last_value() {
    std::string& last = env_.back();
    return last.data() + last.find('=') + 1;
}

std::expected<pid_t, int> SelfExec::spawn() {
    pid_t pid = 0;
    if (const int rc = posix_spawn(&pid, kSelf, nullptr, nullptr, argv_, envp_.data()); rc != 0)
        return std::unexpected(rc);
    return pid;
}

void SelfExec::exec_or_exit() {
    execve(kSelf, argv_, envp_.data());
    _exit(1);
}

}  // namespace tarrowin
