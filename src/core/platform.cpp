/*
 * Holds the process-wide Platform pointer that set_platform stores and platform() hands out, plus
 * path helpers built on the platform's separator characters. The pointer is atomic, so any thread
 * may read it. platform() aborts when it is called before a platform has been registered.
 */
#include "core/platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/commands.h"

namespace tarrowin {
namespace {
std::atomic<Platform*> g_platform{nullptr};
}

void set_platform(Platform& platform) { g_platform.store(&platform); }

Platform& platform() {
    Platform* p = g_platform.load();
    if (!p) {
        // A programming error: nothing can be logged or shown without a platform.
        std::fputs("tarrowin: no platform registered\n", stderr);
        std::abort();
    }
    return *p;
}

// Adds the first separator only when the folder is non-empty and does not already end in a
// separator. With "/": "logs" and "a.txt" give "logs/a.txt", "logs/" gives the same, and "" gives
// "a.txt".
std::string join_path(const Platform& p, std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && p.path_separators().find(out.back()) == std::string_view::npos)
        out += p.path_separators()[0];
    out += name;
    return out;
}

// Both this function and file_name return views into `path`, so `path` must outlive the result. A
// path with no separator has an empty parent folder, and "/a" also has an empty parent because the
// separator is at index 0.
std::string_view parent_folder(const Platform& p, std::string_view path) {
    const auto at = path.find_last_of(p.path_separators());
    return at == std::string_view::npos ? std::string_view() : path.substr(0, at);
}

std::string_view file_name(const Platform& p, std::string_view path) {
    const auto at = path.find_last_of(p.path_separators());
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

// Returns false when the executable's path cannot be had; otherwise path_marks_portable decides
// from the whole path.
bool running_copy_is_portable(Platform& p) {
    const auto path = p.executable_path();
    return path && path_marks_portable(*path, p.path_separators());
}

}  // namespace tarrowin
