#pragma once
#include <optional>

namespace tarrowin {
// When this process was started to show a notice box, shows it and gives the exit code.
std::optional<int> run_notice_helper_if_asked();
}
