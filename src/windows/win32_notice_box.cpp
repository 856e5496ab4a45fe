// The notice box on Win32: a topmost error message box, and a raiser thread that brings it to
// the front even when another program holds the foreground.
#include <windows.h>

#include <memory>
#include <string>

#include "diag/diagnostics.h"
#include "windows/win32_handle.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"

namespace tarrowin {
namespace {

DWORD WINAPI raise_box(void* param) {
    const std::unique_ptr<std::wstring> caption(static_cast<std::wstring*>(param));
    for (int i = 0; i < 100; ++i) {
        Sleep(50);
        HWND box = FindWindowW(L"#32770", caption->c_str());
        if (!box) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        if (pid == GetCurrentProcessId()) {
            SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            SetForegroundWindow(box);
        }
        break;
    }
    return 0;
}

}  // namespace

void show_win32_notice_box(const wchar_t* caption, const wchar_t* text) {
    // Every box ends the program, and while it is open the main window's thread may wait for it:
    // the system would then put its "not responding" ghost of the topmost overlay in its place,
    // over the box. The program has nothing to do after a box but end.
    DisableProcessWindowsGhosting();
    // The raiser owns a copy of the caption and is left to end by itself (it may outlive the
    // box, and after a crash it may never get to run).
    auto copy = std::make_unique<std::wstring>(caption);
    if (const Win32Handle raiser(CreateThread(nullptr, 0, raise_box, copy.get(), 0, nullptr)); raiser.ok())
        (void)copy.release();  // the raiser's now
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

void show_win32_notice_box(std::string_view caption, std::string_view text) {
    const std::wstring wcaption = to_wide(caption), wtext = to_wide(text);
    show_win32_notice_box(wcaption.c_str(), wtext.c_str());
}

}  // namespace tarrowin
