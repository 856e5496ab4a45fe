/*
 * Writes a start-up step with a monotonic nanosecond stamp to stderr when TARROWIN_TRACE_STARTUP
 * is set; the variable is read only on the first call.
 */
#include "linux/linux_startup_trace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace tarrowin {

void trace_startup(const char* step) {
    static const bool on = std::getenv("TARROWIN_TRACE_STARTUP") != nullptr;
    if (!on) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "tarrowin-startup %lld %s\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, step);
}

}  // namespace tarrowin
