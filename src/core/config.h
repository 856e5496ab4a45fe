// The built-in configuration: product identity, main window settings, policy, assets.
#pragma once
#include <string_view>

#include "core/assets.h"
#include "core/product.h"

namespace tarrowin {

inline constexpr std::string_view kProductName = TARROWIN_PRODUCT_NAME;
inline constexpr std::string_view kVersion = TARROWIN_VERSION;
inline constexpr std::string_view kIdentifier = TARROWIN_IDENTIFIER;

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; script-src-attr 'unsafe-inline'; "
    "style-src 'self' 'unsafe-inline'; style-src-attr 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'none'; media-src 'none'; object-src 'none'; frame-src 'none'; base-uri 'none'; "
    "form-action 'none'";

struct WindowConfig {
    std::string_view label = "main";
    std::string_view url = "index.html";
    std::string_view title = TARROWIN_WINDOW_TITLE;
    int width = 500;  // logical pixels
    int height = 600;
    bool decorations = false;
    bool transparent = true;
    bool always_on_top = true;
    bool skip_taskbar = true;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
};

struct AppConfig {
    WindowConfig window;
    std::string_view policy = kContentSecurityPolicy;
    AssetTable assets;
};

// Built once at start-up around the embedded asset table; checks that the page can be served.
AppConfig build_app_config(AssetTable assets);

}  // namespace tarrowin
