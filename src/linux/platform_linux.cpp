// Small Linux platform hooks: runtime line, thread names, the large-stack worker.
#include <pthread.h>

#include <cstring>
#include <webkit2/webkit2.h>

#include "diag/diagnostics.h"

namespace tarrowin {

std::string web_runtime_log_line() {
    return "WebKitGTK = " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

// WebKitGTK is linked in; without it the program would not have started at all.
bool web_runtime_found() { return true; }

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

bool run_on_big_stack(void (*fn)(void*), void* arg, std::size_t stack_bytes, std::string* error) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread{};
    struct Job {
        void (*fn)(void*);
        void* arg;
    } job{fn, arg};
    if (rc == 0)
        rc = pthread_create(
            &thread, &attr,
            +[](void* p) -> void* {
                auto* j = static_cast<Job*>(p);
                j->fn(j->arg);
                return nullptr;
            },
            &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = std::strerror(rc);
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace tarrowin
