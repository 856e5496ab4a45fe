// Whether the web view composites its layers. On a machine whose only OpenGL is a software
// rasteriser (Mesa's llvmpipe in a virtual machine, a desktop without a driver) WebKitGTK's
// composited mode costs most of a frame on the CPU, and the page is drawn the same without it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarrowin {

// The player's or a test's say, from TARROWIN_COMPOSITING: "on", "off", or unset/"auto".
enum class CompositingWish { automatic, on, off };
CompositingWish compositing_wish(const char* env_value);

// OpenGL renderer strings of software rasterisers (Mesa's llvmpipe, softpipe and swrast,
// Google's SwiftShader, Microsoft's Basic Render Driver).
bool is_software_renderer(std::string_view gl_renderer);

struct CompositingChoice {
    bool composited = true;
    std::string log_line;
};
// The choice and its log line, given the renderer's name (none when it could not be had).
CompositingChoice choose_compositing(const std::optional<std::string>& gl_renderer, CompositingWish wish);
// The automatic choice on a machine without a GPU device, whose OpenGL can only be a software
// rasteriser: no renderer name is needed (nor a GL context made to read it).
CompositingChoice choose_compositing_without_gpu();

}  // namespace tarrowin
