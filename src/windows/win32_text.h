// UTF-8 ⇄ UTF-16 for Win32 calls.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace tarrowin {

inline std::wstring to_wide(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Lone surrogates become U+FFFD, as the display form of a path needs.
inline std::string to_utf8(std::wstring_view w) {
    if (w.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The system's description of an error code, with the code in hex.
inline std::string system_error_text(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? to_utf8(text) : "";
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    char hex[16];
    wsprintfA(hex, "%08lX", code);
    return out + " (0x" + hex + ")";
}

// Full path of the running executable; empty when it cannot be had.
std::wstring module_path();

// An environment variable's value, if set.
bool env_var(const wchar_t* name, std::wstring* value);

}  // namespace tarrowin
