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

}  // namespace tarrowin
