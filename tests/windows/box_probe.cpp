// Waits for a notice box of this wine prefix, writes its caption-matched text to a file
// (UTF-8), presses OK and exits 0; exits 1 when no box comes within the time given.
//   box_probe.exe <caption> <output file> [seconds]
#include <windows.h>

#include <cwchar>
#include <fstream>
#include <string>

#include "windows/win32_text.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const int seconds = argc > 3 ? _wtoi(argv[3]) : 60;
    HWND box = nullptr;
    for (int i = 0; i < seconds * 20 && !box; ++i, Sleep(50)) box = FindWindowW(L"#32770", argv[1]);
    if (!box) return 1;
    Sleep(200);  // let the box finish laying out its text
    wchar_t text[8192] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 8192);
    std::ofstream(argv[2], std::ios::binary) << tarrowin::to_utf8(text);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}
