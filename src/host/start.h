// The start-up sequence shared by every executable: each entry point registers its platform
// and hands over the dispatcher and the asset table it was built with.
#pragma once
#include "core/assets.h"
#include "core/bridge.h"
#include "core/platform.h"

namespace tarrowin {

// Log header, error hooks, callbacks, configuration, event loop; returns the exit code.
int host_main(Platform& platform, const Dispatcher& dispatch, AssetTable assets);

}  // namespace tarrowin
