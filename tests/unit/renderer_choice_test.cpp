// Compositing on or off, from the OpenGL renderer's name and the player's say.
#include <gtest/gtest.h>

#include "core/renderer_choice.h"

using namespace tarrowin;

TEST(RendererChoice, SoftwareRasterisersTurnCompositingOff) {
    // env is the raw TARROWIN_COMPOSITING value, with nullptr for an unset variable; line is the
    // exact log line expected.
    struct Case {
        std::optional<std::string> renderer;
        const char* env;
        bool composited;
        const char* line;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, false,
         "图形渲染器 = llvmpipe (LLVM 15.0.6, 256 bits)（软件渲染，关闭网页合成）"},
        {"SwiftShader Device (Subzero)", "auto", false,
         "图形渲染器 = SwiftShader Device (Subzero)（软件渲染，关闭网页合成）"},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", nullptr, true,
         "图形渲染器 = Mesa Intel(R) UHD Graphics 620 (KBL GT2)（使用网页合成）"},
        {"AMD Radeon RX 6700 XT (radeonsi, navi22, LLVM 15.0.6, DRM 3.49)", nullptr, true,
         "图形渲染器 = AMD Radeon RX 6700 XT (radeonsi, navi22, LLVM 15.0.6, DRM 3.49)（使用网页合成）"},
        {std::nullopt, nullptr, true, "图形渲染器 = 取不到（使用网页合成）"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "on", true,
         "图形渲染器 = llvmpipe (LLVM 15.0.6, 256 bits)（按 TARROWIN_COMPOSITING=on 使用网页合成）"},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "off", false,
         "图形渲染器 = NVIDIA GeForce RTX 3060/PCIe/SSE2（按 TARROWIN_COMPOSITING=off 关闭网页合成）"},
        {"softpipe", "yes please", false, "图形渲染器 = softpipe（软件渲染，关闭网页合成）"},
    };
    // An unset variable, "auto" or an unknown value such as "yes please" leaves the choice to the
    // renderer's name. "on" and "off" win over llvmpipe and over a hardware GPU alike, and the log
    // line then names the variable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer.value_or("(none)"));
        // The raw value is parsed by compositing_wish first, and choose_compositing takes that
        // wish.
        const auto choice = choose_compositing(c.renderer, compositing_wish(c.env));
        EXPECT_EQ(choice.composited, c.composited);
        EXPECT_EQ(choice.log_line, c.line);
    }
    // An LLVM version in a hardware driver's name is no software renderer.
    EXPECT_FALSE(is_software_renderer("AMD Radeon (radeonsi, LLVM 15.0.6)"));
    // Names with no "pipe" or "SwiftShader" can still count as software, as this driver name
    // shows.
    EXPECT_TRUE(is_software_renderer("Microsoft Basic Render Driver"));
}

TEST(RendererChoice, WithoutAGpuDeviceCompositingIsOff) {
    // With no renderer name, a missing GPU device turns compositing off, while a nullopt renderer
    // name above keeps it on.
    const auto choice = choose_compositing_without_gpu();
    EXPECT_FALSE(choice.composited);
    EXPECT_TRUE(choice.log_line.ends_with("（软件渲染，关闭网页合成）")) << choice.log_line;
}
