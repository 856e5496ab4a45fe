// Native crashes on Win32: logged, and explained from a fresh thread while the crashing one
// waits, once per run.
#include <windows.h>

#include "core/log.h"
#include "core/messages.h"
#include "diag/diagnostics.h"
#include "windows/win32_platform.h"

namespace tarrowin {
namespace {

DWORD WINAPI report_crash(void* code) {
    show_win32_notice_box(kCrashCaption, log_crash(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(code))));
    return 0;
}

LONG WINAPI crash_filter(EXCEPTION_POINTERS* info) {
    if (!take_fatal_flag()) return EXCEPTION_EXECUTE_HANDLER;
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the code travels as a thread argument
    void* arg = reinterpret_cast<void*>(static_cast<UINT_PTR>(code));
    // The box is shown from a fresh thread, this one kept waiting: the crashed thread may hold
    // locks or be in the middle of a window message, and a message box's loop would dispatch
    // that thread's messages (the web view's among them) on top of the broken state; after a
    // stack overflow, what is left of the stack cannot hold a box at all. Only when no thread
    // can be started is the box shown here.
    if (HANDLE t = CreateThread(nullptr, 0, report_crash, arg, 0, nullptr)) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
        return EXCEPTION_EXECUTE_HANDLER;
    }
    report_crash(arg);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

bool reclaim_win32_crash_filter() {
    const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(crash_filter);
    return before != crash_filter;
}

void install_win32_crash_filter() {
    SetUnhandledExceptionFilter(crash_filter);
    // The thread that installs the filter is the UI thread, which the host does not start.
    ULONG guarantee = kCrashFilterStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
}

}  // namespace tarrowin
