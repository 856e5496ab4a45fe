// Native crashes on Win32: logged and explained once per run, from a thread made ready at
// start-up while the crashing one waits, and never a frozen overlay when that thread is stuck.
//
// The crashing thread may hold the loader lock (a crash inside a DLL's start or end) or the
// process heap's lock (a crash inside the allocator, the commonest kind after heap damage).
// Whatever the report does then that needs either lock waits for good: starting a thread (its
// DLL_THREAD_ATTACH notifications take the loader lock), allocating, opening a file (the path's
// conversion allocates), showing a box. So everything that can be is done at start-up: the
// reporting thread is started and waits on an event, the log's path is found and the texts are
// made, with the time and the code's digits written into them at the crash. The crashing thread
// only sets the event and waits, a limited time, for the box to appear; when it does not, the
// process is ended with the exception code as its exit code rather than left on top of the game,
// frozen, with no box.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "core/log.h"
#include "core/messages.h"
#include "diag/diagnostics.h"
#include "windows/win32_handle.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"

namespace tarrowin {
namespace {

// How long the crashing thread waits for the box to appear. It takes well under a second on
// an ordinary machine; a stuck report otherwise leaves a frozen topmost window this long.
constexpr DWORD kBoxLimitMs = 10000;
constexpr DWORD kPollMs = 50;
// The code the texts are made with; its digits are replaced by the crash's own.
constexpr std::uint32_t kPlaceholderCode = 0xFFFFFFFF;
constexpr std::size_t kStampLength = 19;  // "2026-03-07 09:05:02", format_log_line's stamp
constexpr std::size_t kCodeDigits = 8;

// What the report needs, made at start-up; the crash itself changes only digits in place.
struct CrashReport {
    Win32Handle go{nullptr};      // set by the filter
    Win32Handle thread{nullptr};  // the reporting thread, waiting on `go`
    std::atomic<DWORD> code{0};
    std::wstring log_path;          // empty: no log could be had
    std::string log_lines;          // the banner's and the code's lines, each with its stamp
    std::size_t code_line_at = 0;   // where the second line (with its stamp) begins
    std::size_t log_digits_at = 0;  // the code's digits in log_lines
    std::wstring caption;
    std::wstring box_text;
    std::size_t box_digits_at = 0;  // the code's digits in box_text
};
CrashReport g_report;

// Writes `value`'s eight upper-case hex digits at `out`.
template <class Char>
void put_hex(Char* out, DWORD value) {
    for (std::size_t i = 0; i < kCodeDigits; ++i) {
        const unsigned nibble = (value >> (4 * (kCodeDigits - 1 - i))) & 0xF;
        out[i] = static_cast<Char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }
}

// Writes `n` as `width` decimal digits at `out`.
void put_decimal(char* out, unsigned n, std::size_t width) {
    for (std::size_t i = width; i-- > 0; n /= 10) out[i] = static_cast<char>('0' + n % 10);
}

// "YYYY-MM-DD HH:MM:SS" at `out`, from the system's clock alone.
void put_stamp(char* out) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    put_decimal(out, t.wYear, 4);
    put_decimal(out + 5, t.wMonth, 2);
    put_decimal(out + 8, t.wDay, 2);
    put_decimal(out + 11, t.wHour, 2);
    put_decimal(out + 14, t.wMinute, 2);
    put_decimal(out + 17, t.wSecond, 2);
}

// The two crash lines, appended to the log as append_log_line would (emptying a full file first).
void write_crash_lines(DWORD code) {
    if (g_report.log_path.empty()) return;
    char* lines = g_report.log_lines.data();
    put_stamp(lines);
    put_stamp(lines + g_report.code_line_at);
    put_hex(lines + g_report.log_digits_at, code);
    LARGE_INTEGER size{};
    {
        const Win32Handle file(CreateFileW(g_report.log_path.c_str(), FILE_APPEND_DATA | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.ok()) return;
        if (GetFileSizeEx(file.get(), &size) &&
            log_needs_truncation(static_cast<std::uint64_t>(size.QuadPart))) {
            SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
            SetEndOfFile(file.get());
        }
        SetFilePointer(file.get(), 0, nullptr, FILE_END);
        DWORD written = 0;
        WriteFile(file.get(), lines, static_cast<DWORD>(g_report.log_lines.size()), &written, nullptr);
    }
}

DWORD WINAPI crash_reporter(void*) {
    WaitForSingleObject(g_report.go.get(), INFINITE);
    const DWORD code = g_report.code.load();
    write_crash_lines(code);
    put_hex(g_report.box_text.data() + g_report.box_digits_at, code);
    show_win32_notice_box(g_report.caption.c_str(), g_report.box_text.c_str());
    return 0;
}

// Whether a box with the crash caption belongs to this process (FindWindowW takes neither the
// loader's nor the heap's lock).
bool crash_box_shown() {
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"#32770", g_report.caption.c_str()));) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) return true;
    }
    return false;
}

// The report was started: wait until the player closed its box, or end the process when the
// box has not appeared in time (the reporting thread is stuck behind a lock this thread holds).
void await_report(DWORD code) {
    for (DWORD waited = 0; waited < kBoxLimitMs; waited += kPollMs) {
        if (WaitForSingleObject(g_report.thread.get(), kPollMs) == WAIT_OBJECT_0) return;
        if (crash_box_shown()) {
            WaitForSingleObject(g_report.thread.get(), INFINITE);
            return;
        }
    }
    TerminateProcess(GetCurrentProcess(), code);
}

LONG WINAPI crash_filter(EXCEPTION_POINTERS* info) {
    if (!take_fatal_flag()) return EXCEPTION_EXECUTE_HANDLER;
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    if (g_report.thread.ok()) {
        // The box is shown from the reporting thread, this one kept waiting: the crashed thread
        // may hold locks or be in the middle of a window message, and a message box's loop would
        // dispatch that thread's messages (the web view's among them) on top of the broken
        // state; after a stack overflow, what is left of the stack cannot hold a box at all.
        g_report.code = code;
        SetEvent(g_report.go.get());
        await_report(code);
        return EXCEPTION_EXECUTE_HANDLER;
    }
    // No reporting thread could be started: the box from here, as well as it goes.
    show_win32_notice_box(kCrashCaption, log_crash(code));
    return EXCEPTION_EXECUTE_HANDLER;
}

// Makes the texts and starts the reporting thread; without it the filter reports from the
// crashing thread.
void prepare_crash_report() {
    const auto log_path = log_file_path();
    if (log_path) g_report.log_path = to_wide(*log_path);
    const std::string banner = format_log_line(LocalTime{}, kCrashLogBanner);
    const std::string code_line = crash_code_line(kPlaceholderCode);
    g_report.log_lines = banner + format_log_line(LocalTime{}, code_line);
    g_report.code_line_at = banner.size();
    g_report.log_digits_at = banner.size() + kStampLength + 2 + code_line.size() - kCodeDigits;
    g_report.caption = to_wide(kCrashCaption);
    g_report.box_text = to_wide(crash_box_text(kPlaceholderCode, log_path));
    const std::wstring code_text = to_wide(code_line);
    const auto at = g_report.box_text.find(code_text);
    if (at == std::wstring::npos) return;
    g_report.box_digits_at = at + code_text.size() - kCodeDigits;
    g_report.go = Win32Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!g_report.go.ok()) return;
    // A small stack is enough: the thread only writes a file and shows a box.
    g_report.thread = Win32Handle(CreateThread(nullptr, SIZE_T{256} * 1024, crash_reporter, nullptr,
                                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
}

}  // namespace

bool reclaim_win32_crash_filter() {
    const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(crash_filter);
    return before != crash_filter;
}

void install_win32_crash_filter() {
    if (!g_report.thread.ok()) prepare_crash_report();
    SetUnhandledExceptionFilter(crash_filter);
    // The thread that installs the filter is the UI thread, which the host does not start.
    ULONG guarantee = kCrashFilterStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
}

}  // namespace tarrowin
