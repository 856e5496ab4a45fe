/*
 * Finds WebView2Loader.dll only in the executable's own folder, loads it from there, and asks it
 * which runtime is installed. loader_path derives the one path that load_webview2_loader and
 * webview2_loader_present both use. ask_webview2_loader loads the library, looks up the version
 * function at run time, and maps the result to no_loader, found or not_found.
 */
#include "windows/wv2_runtime_check.h"

#include <objbase.h>

#include "windows/win32_text.h"

namespace tarrowin {
namespace {

// Keeps the module path up to and including its last slash or backslash, so "C:\app\x.exe" gives
// "C:\app\WebView2Loader.dll"; a path with no separator gives an empty result, which callers treat
// as an unknown folder.
std::wstring loader_path() {
    const std::wstring exe = module_path();
    const auto slash = exe.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash + 1) + L"WebView2Loader.dll";
}

}  // namespace

// No search path, no current directory, where a planted copy could be picked up; the loader's
// own imports come from the system folder.
HMODULE load_webview2_loader(std::string* error, DWORD* code) {
    const std::wstring path = loader_path();
    if (path.empty()) {
        *error = "WebView2Loader.dll: the program's own folder is unknown";
        if (code) *code = ERROR_PATH_NOT_FOUND;
        return nullptr;
    }
    HMODULE m = LoadLibraryExW(path.c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) {
        // The code is read at once, before system_error_text makes any other call.
        const DWORD e = GetLastError();
        *error = "WebView2Loader.dll: " + system_error_text(e);
        if (code) *code = e;
    }
    return m;
}

bool webview2_loader_present() {
    const std::wstring path = loader_path();
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LoaderAnswer ask_webview2_loader() {
    std::string error;
    HMODULE loader = load_webview2_loader(&error);
    if (!loader) return {LoaderAnswer::Kind::no_loader, error};
    using VersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
    auto ask = reinterpret_cast<VersionFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
    if (!ask)
        return {LoaderAnswer::Kind::no_loader,
                "WebView2Loader.dll has no GetAvailableCoreWebView2BrowserVersionString"};
    LPWSTR version = nullptr;
    // A null folder asks about the installed runtime rather than a fixed-version copy.
    const HRESULT hr = ask(nullptr, &version);
    const std::wstring v = version ? version : L"";
    // The text is copied into v before it is freed; CoTaskMemFree accepts null, so this also works
    // when nothing was returned.
    CoTaskMemFree(version);
    // Older loaders answer S_OK with no version when there is no runtime.
    if (SUCCEEDED(hr) && !v.empty()) return {LoaderAnswer::Kind::found, to_utf8(v)};
    // A failing HRESULT is reported as it is; a success with no version is reported as
    // ERROR_FILE_NOT_FOUND turned into an HRESULT.
    return {
        LoaderAnswer::Kind::not_found,
        system_error_text(static_cast<DWORD>(FAILED(hr) ? hr : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)))};
}

}  // namespace tarrowin
