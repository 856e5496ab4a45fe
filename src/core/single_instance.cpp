#include "core/single_instance.h"

#include <cstdint>
#include <cstdio>

namespace tarrowin {

std::string instance_name(std::string_view profile_folder, bool portable, unsigned long user) {
    // FNV-1a over the folder's bytes: a path can be long and hold any byte, the name cannot.
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : profile_folder) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return "tarrowin-" + std::to_string(user) + "-" + hex + (portable ? "-portable" : "");
}

std::string instance_check_failed_line(std::string_view why) {
    return "无法确认是否已有 Tarrowin 在运行（" + std::string(why) + "），照常启动";
}

}  // namespace tarrowin
