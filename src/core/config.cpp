/*
 * Wraps the embedded asset table in an AppConfig, throwing std::logic_error when find_asset cannot
 * resolve "index.html" in it.
 */
#include "core/config.h"

#include <stdexcept>
#include <utility>

namespace tarrowin {

AppConfig build_app_config(AssetTable assets) {
    AppConfig config;
    config.assets = assets;
    if (!find_asset(config.assets, "index.html"))
        throw std::logic_error("embedded asset table has no /index.html");
    return config;
}

}  // namespace tarrowin
