// Process entry on Windows (GUI subsystem). Command-line arguments are ignored.
#include <windows.h>

#include "host/entry.h"
#include "windows/win_text.h"

namespace tarrowin {
std::optional<std::string> executable_path_utf8() {
    const std::wstring p = module_path();
    if (p.empty()) return std::nullopt;
    return to_utf8(p);
}
}  // namespace tarrowin

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return tarrowin::host_main(); }
