// The WebView2 runtime check: the first digit-named entry under the three install bases (the
// log header's line), and the runtime loader's own answer, which decides.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace tarrowin {

std::optional<std::wstring> find_webview2_runtime();

// The loader library from the executable's own folder and nowhere else; null with the reason
// in `error` (and the system's code in `code`).
HMODULE load_webview2_loader(std::string* error, DWORD* code = nullptr);

// What the loader says of the installed runtime: the same answer environment creation gets,
// wherever the runtime lies (a channel, a place the folder scan does not look).
struct LoaderAnswer {
    enum class Kind { no_loader, found, not_found } kind = Kind::no_loader;
    std::string detail;  // the version found, or the reason there is none
};
[[nodiscard]] LoaderAnswer ask_webview2_loader();

// Whether WebView2Loader.dll lies beside the executable at all.
[[nodiscard]] bool webview2_loader_present();

}  // namespace tarrowin
