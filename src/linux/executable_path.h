// Where the running executable lies (from /proc/self/exe).
#pragma once
#include <optional>
#include <string>

namespace tarrowin {
std::optional<std::string> executable_path();
}
