/*
 * Decides whether the web view composites its layers. An explicit on or off from the environment
 * value wins. Otherwise compositing is turned off only when the OpenGL renderer name contains a
 * known software rasteriser's name. Each choice comes with its log line from renderer_choice_line,
 * or the fixed no-GPU line.
 */
#include "core/renderer_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core/messages.h"

namespace tarrowin {

// Only exact lower-case "on" and "off" count. "ON", "auto", an empty string or an unset variable
// all mean automatic.
CompositingWish compositing_wish(const char* env_value) {
    if (!env_value) return CompositingWish::automatic;
    if (std::strcmp(env_value, "on") == 0) return CompositingWish::on;
    if (std::strcmp(env_value, "off") == 0) return CompositingWish::off;
    return CompositingWish::automatic;
}

bool is_software_renderer(std::string_view gl_renderer) {
    // The match ignores ASCII case and looks for substrings, so "LLVMpipe (LLVM 15, 256 bits)"
    // matches "llvmpipe".
    std::string lower(gl_renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 6> kSoftware = {
        "llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer", "basic render driver"};
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view s) { return lower.find(s) != std::string::npos; });
}

CompositingChoice choose_compositing(const std::optional<std::string>& gl_renderer, CompositingWish wish) {
    switch (wish) {
        case CompositingWish::on:
            return {true, renderer_choice_line(gl_renderer, CompositingReason::asked_on)};
        case CompositingWish::off:
            return {false, renderer_choice_line(gl_renderer, CompositingReason::asked_off)};
        case CompositingWish::automatic: break;
    }
    // When the renderer name could not be had, the result is treated as hardware, so compositing
    // stays on.
    if (gl_renderer && is_software_renderer(*gl_renderer))
        return {false, renderer_choice_line(gl_renderer, CompositingReason::software)};
    return {true, renderer_choice_line(gl_renderer, CompositingReason::hardware)};
}

// This path needs no renderer name; its log line is the fixed kNoGpuDeviceLine.
CompositingChoice choose_compositing_without_gpu() { return {false, std::string(kNoGpuDeviceLine)}; }

}  // namespace tarrowin
