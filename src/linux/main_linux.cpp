// Process entry on Linux. Command-line arguments are ignored.
#include "core/assets.h"
#include "host/entry.h"
#include "linux/executable_path.h"
#include "linux/notice_helper.h"

namespace tarrowin {
std::optional<std::string> executable_path_utf8() {
    auto p = executable_path();
    if (!p) return std::nullopt;
    return lossy_utf8(*p);
}
}  // namespace tarrowin

int main() {
    if (auto rc = tarrowin::run_notice_helper_if_asked()) return *rc;
    return tarrowin::host_main();
}
