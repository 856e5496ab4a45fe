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
    append_log_line(kCrashLogBanner);
    append_log_line(crash_code_line(code));
    show_win32_notice_box(kCrashCaption, crash_box_text(code, log_file_path()));
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_win32_crash_filter() { SetUnhandledExceptionFilter(crash_filter); }

}  // namespace tarrowin
