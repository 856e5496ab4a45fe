// Start-up steps for bench/startup.mjs: with TARROWIN_TRACE_STARTUP set, each step writes
// "tarrowin-startup <CLOCK_MONOTONIC in ns> <step>" to stderr; otherwise nothing happens.
#pragma once

namespace tarrowin {
void trace_startup(const char* step);
}
