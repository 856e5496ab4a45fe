#include "core/config.h"

#include <stdexcept>

namespace tarrowin {

AppConfig build_app_config() {
    AppConfig config;
    config.assets = embedded_assets();
    if (!find_asset(config.assets, "index.html"))
        throw std::logic_error("embedded asset table has no /index.html");
    return config;
}

}  // namespace tarrowin
