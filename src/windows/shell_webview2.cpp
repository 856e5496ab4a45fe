// The Windows shell: the main window, its event loop, and the web view from the WebView2
// runtime. The runtime's loader library is loaded at run time, so that a machine without it
// gets an ordinary, reported start-up failure rather than a missing-DLL error before main.
#include <windows.h>

#include "diag/diagnostics.h"
#include "shell/shell.h"
#include "windows/main_window.h"
#include "windows/win_text.h"

namespace tarrowin {
namespace {

constexpr UINT kReadyMessage = WM_APP + 2;

std::string system_error_text(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? to_utf8(text) : "";
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out + " (0x" + [&] {
        char hex[16];
        wsprintfA(hex, "%08lX", code);
        return std::string(hex);
    }() + ")";
}

// Creates the web view in `hwnd`; an error text when it cannot be had.
std::optional<std::string> create_web_view(HWND) {
    HMODULE loader = LoadLibraryW(L"WebView2Loader.dll");
    if (!loader) return "WebView2Loader.dll: " + system_error_text(GetLastError());
    if (!GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions"))
        return "WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions";
    // The WebView2 adapter (environment, controller, resource requests, web messages) is not
    // part of this build yet: say so instead of showing an empty window.
    return std::string("this build has no WebView2 adapter");
}

}  // namespace

std::string_view shell_word() { return "WebView2"; }

ShellResult run_shell(const AppConfig& config, const ShellCallbacks& callbacks) {
    PostThreadMessageW(GetCurrentThreadId(), kReadyMessage, 0, 0);
    MSG msg;
    HWND main = nullptr;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kReadyMessage) {
            main = create_main_window(config.window);
            if (!main) internal_error("Failed to setup app: " + system_error_text(GetLastError()));
            if (auto err = create_web_view(main)) internal_error("Failed to setup app: " + *err);
            if (auto err = callbacks.setup()) internal_error("Failed to setup app: " + *err);
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == kExitMessage) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return {static_cast<int>(msg.wParam), std::nullopt};
}

}  // namespace tarrowin
