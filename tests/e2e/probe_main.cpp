// Entry of the probe build: the Linux host with a dispatcher that adds, in front of the shipped
// commands, the fault triggers that let the end-to-end tests provoke the failure routes of a
// running host. The page calls "probe_fault"; TARROWIN_PROBE_FAULT says which fault it gets.
#include <pthread.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/commands.h"
#include "diag/diagnostics.h"
#include "linux/linux_platform.h"

namespace tarrowin {
namespace {

// A real memory fault, also in the sanitizer build, where the sanitizers would otherwise
// report the write themselves instead of letting the host's crash reporting see it.
[[gnu::no_sanitize("address", "undefined")]] void null_write() {
    volatile int* p = nullptr;
    *p = 1;
}

// A real stack overflow: each call keeps a frame the compiler cannot drop, and the end test is
// one the compiler cannot see through.
volatile unsigned g_overflow_floor = 0;
[[gnu::no_sanitize("address", "undefined"), gnu::noinline]] unsigned overflow(unsigned depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == g_overflow_floor) return frame[0];
    return overflow(depth + 1) + frame[depth % sizeof frame];
}

CommandReply probe_dispatch(std::string_view name, const nlohmann::json& args, CommandHost& host) {
    if (name != "probe_fault") return dispatch_command(name, args, host);
    const char* env = std::getenv("TARROWIN_PROBE_FAULT");
    const std::string fault = env ? env : "";
    if (fault == "crash") {
        null_write();
    } else if (fault == "double-free") {
        // glibc notices and aborts from inside the allocator, with its locks held.
        char* volatile block = static_cast<char*>(std::malloc(64));
        std::free(block);
        std::free(block);
    } else if (fault == "thread-crash") {
        std::thread(null_write).join();  // on a thread other than the main one
    } else if (fault == "stack-overflow") {
        g_overflow_floor = 0;  // never reached on the way up from 1
        overflow(1);
    } else if (fault == "thread-stack-overflow") {
        // On a host thread (one that entered as the host's threads do) with a small stack.
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, std::size_t{256} << 10);
        pthread_t thread{};
        if (pthread_create(
                &thread, &attr,
                +[](void*) -> void* {
                    platform().enter_host_thread("host-worker");
                    overflow(1);
                    return nullptr;
                },
                nullptr) == 0)
            pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
    } else if (fault == "fail-while-closing") {
        // A failure reported on another thread while the window closes normally.
        std::thread([] { internal_error("probe: failure while closing"); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        host.close_window();
    } else if (fault == "throw") {
        throw std::runtime_error("probe: exception inside a command");
    } else if (fault == "two") {
        // Two threads failing at the same moment: only one may be reported.
        std::thread a([] { internal_error("probe: failure A"); });
        std::thread b([] { internal_error("probe: failure B"); });
        a.join();
        b.join();
    }
    return {true, "null"};
}

}  // namespace
}  // namespace tarrowin

int main() { return tarrowin::linux_main(tarrowin::probe_dispatch, tarrowin::embedded_assets()); }
