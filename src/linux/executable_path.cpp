/*
 * Reads the /proc/self/exe link. A read error or an empty result gives nothing.
 */
#include "linux/executable_path.h"

#include <filesystem>

namespace tarrowin {

std::optional<std::string> executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p.string();
}

}  // namespace tarrowin
