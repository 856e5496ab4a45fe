// Native crashes on Win32: logged and explained on the crashing thread, once per run.
#include <windows.h>

#include "core/log.h"
#include "core/notice.h"
#include "diag/diagnostics.h"
#include "windows/win32_platform.h"

namespace tarrowin {
namespace {

LONG WINAPI crash_filter(EXCEPTION_POINTERS* info) {
    if (!take_fatal_flag()) return EXCEPTION_EXECUTE_HANDLER;
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    show_win32_notice_box(kCrashCaption, log_crash(code));
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_win32_crash_filter() { SetUnhandledExceptionFilter(crash_filter); }

}  // namespace tarrowin
