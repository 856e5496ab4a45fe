// The WebView2 runtime check: the first digit-named entry under the three install bases.
#pragma once
#include <optional>
#include <string>

namespace tarrowin {
std::optional<std::wstring> find_webview2_runtime();
}
