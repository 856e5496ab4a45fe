// Dispatcher of the probe build: the shipped commands plus fault triggers that let the
// end-to-end tests provoke the failure routes of a running host.
#include <cstring>
#include <stdexcept>
#include <thread>

#include "diag/diagnostics.h"
#include "host/entry.h"

namespace tarrowin {

CommandReply dispatch_for_build(std::string_view name, std::string_view args_json, CommandHost& host) {
    if (name == "probe_crash") {
        volatile int* p = nullptr;
        *p = 1;  // a null-pointer write
    }
    if (name == "probe_throw") throw std::runtime_error("probe: exception inside a command");
    if (name == "probe_internal_error") internal_error("probe: internal error on the event-loop thread");
    if (name == "probe_two_failures") {
        // Two threads failing at the same moment: only one may be reported.
        std::thread a([] { internal_error("probe: failure A"); });
        std::thread b([] { internal_error("probe: failure B"); });
        a.join();
        b.join();
    }
    return dispatch_command(name, args_json, host);
}

}  // namespace tarrowin
