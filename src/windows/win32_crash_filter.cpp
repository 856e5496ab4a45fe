// Native crashes on Win32: logged and explained on the crashing thread, once per run.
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
    if (code == EXCEPTION_STACK_OVERFLOW) {
        // What is left of an overflowed stack cannot hold a message box: report from a fresh
        // thread and keep this one waiting.
        if (HANDLE t = CreateThread(nullptr, 0, report_crash, arg, 0, nullptr)) {
            WaitForSingleObject(t, INFINITE);
            CloseHandle(t);
            return EXCEPTION_EXECUTE_HANDLER;
        }
    }
    report_crash(arg);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_win32_crash_filter() {
    SetUnhandledExceptionFilter(crash_filter);
    // The thread that installs the filter is the UI thread, which the host does not start.
    ULONG guarantee = kCrashFilterStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
}

}  // namespace tarrowin
