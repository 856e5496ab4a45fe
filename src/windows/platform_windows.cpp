// Small Win32 platform hooks: the WebView2 runtime check, thread names, the large-stack worker.
#include <windows.h>

#include "core/notice.h"
#include "diag/diagnostics.h"
#include "windows/runtime_check.h"
#include "windows/win_text.h"

namespace tarrowin {

// Looks in each of three install roots in turn for an EdgeWebView Application folder. It returns
// the first entry there whose name begins with a digit, in the order the search lists them, not by
// version number.
std::optional<std::wstring> find_webview2_runtime() {
    for (const wchar_t* var : {L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA"}) {
        std::wstring base;
        if (!env_var(var, &base)) continue;
        const std::wstring folder = base + L"\\Microsoft\\EdgeWebView\\Application";
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) continue;
        std::optional<std::wstring> hit;
        do {
            const std::string name = to_utf8(fd.cFileName);
            if (!name.empty() && name[0] >= '0' && name[0] <= '9') hit = folder + L"\\" + fd.cFileName;
        } while (!hit && FindNextFileW(find, &fd));
        FindClose(find);
        if (hit) return hit;
    }
    return std::nullopt;
}

std::string web_runtime_log_line() {
    if (auto path = find_webview2_runtime()) return "WebView2 = " + to_utf8(*path);
    return std::string(kRuntimeMissingLine);
}

bool web_runtime_found() { return find_webview2_runtime().has_value(); }

void name_this_thread(const char* name) {
    // SetThreadDescription exists from Windows 10 1607 on; look it up rather than link it.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    if (HMODULE k = GetModuleHandleW(L"kernel32.dll"))
        if (auto fn = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(k, "SetThreadDescription"))))
            fn(GetCurrentThread(), to_wide(name).c_str());
}

// Job lives on the caller's stack, which works because the call blocks until the thread ends. With
// STACK_SIZE_PARAM_IS_A_RESERVATION, stack_bytes sets the reserved stack size, not the committed
// size.
bool run_on_big_stack(void (*fn)(void*), void* arg, std::size_t stack_bytes, std::string* error) {
    struct Job {
        void (*fn)(void*);
        void* arg;
    } job{fn, arg};
    HANDLE t = CreateThread(
        nullptr, stack_bytes,
        [](void* p) -> DWORD {
            auto* j = static_cast<Job*>(p);
            j->fn(j->arg);
            return 0;
        },
        &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!t) {
        // error is written only when the pointer is not null; the text carries GetLastError's
        // code.
        if (error) *error = "CreateThread failed with error " + std::to_string(GetLastError());
        return false;
    }
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return true;
}

}  // namespace tarrowin
