// Process entry on Windows (GUI subsystem). Command-line arguments are ignored.
#include <windows.h>

#include "core/commands.h"
#include "host/start.h"
#include "windows/win32_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    static tarrowin::Win32Platform platform;
    return tarrowin::host_main(platform, tarrowin::dispatch_command, tarrowin::embedded_assets());
}
