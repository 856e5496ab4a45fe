#include "core/renderer_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace tarrowin {

CompositingWish compositing_wish(const char* env_value) {
    if (!env_value) return CompositingWish::automatic;
    if (std::strcmp(env_value, "on") == 0) return CompositingWish::on;
    if (std::strcmp(env_value, "off") == 0) return CompositingWish::off;
    return CompositingWish::automatic;
}

bool is_software_renderer(std::string_view gl_renderer) {
    std::string lower(gl_renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 6> kSoftware = {
        "llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer", "basic render driver"};
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view s) { return lower.find(s) != std::string::npos; });
}

CompositingChoice choose_compositing(const std::optional<std::string>& gl_renderer, CompositingWish wish) {
    const std::string name = "图形渲染器 = " + gl_renderer.value_or("取不到");
    switch (wish) {
        case CompositingWish::on: return {true, name + "（按 TARROWIN_COMPOSITING=on 使用网页合成）"};
        case CompositingWish::off: return {false, name + "（按 TARROWIN_COMPOSITING=off 关闭网页合成）"};
        case CompositingWish::automatic: break;
    }
    if (gl_renderer && is_software_renderer(*gl_renderer))
        return {false, name + "（软件渲染，关闭网页合成）"};
    return {true, name + "（使用网页合成）"};
}

CompositingChoice choose_compositing_without_gpu() {
    return {false, "图形渲染器 = 没有 GPU 设备（软件渲染，关闭网页合成）"};
}

}  // namespace tarrowin
