// Start-up sequence: log header, error hooks, callbacks, configuration, event loop, exit code.
#include <string>

#include "core/config.h"
#include "core/log.h"
#include "diag/diagnostics.h"
#include "host/entry.h"
#include "shell/shell.h"

namespace tarrowin {
namespace {

// Gathers the executable path, the web runtime line and the log file path, then writes each header
// line through append_log_line; an executable path that cannot be had stays at its default.
void write_log_header() {
    LogHeaderFacts facts;
    if (auto exe = executable_path_utf8()) facts.exe_path = *exe;
    facts.runtime_line = web_runtime_log_line();
    facts.log_path = log_file_path();
    for (const auto& line : log_header_lines(facts)) append_log_line(line);
}

// Callbacks run inside the shell's C callbacks: nothing may escape as an exception.
template <class F>
auto guarded(F f, std::source_location where = std::source_location::current()) {
    // The returned lambda forwards whatever arguments it gets, so one wrapper fits each callback
    // signature; an exception is reported through internal_error with the caller's source
    // location.
    return [f, where](auto&&... args) {
        try {
            return f(std::forward<decltype(args)>(args)...);
        } catch (const std::exception& e) {
            internal_error(e.what(), where);
        } catch (...) {
            internal_error("unknown exception", where);
        }
        // Reached after a catch: the result is a value-initialized value of f's return type, such
        // as std::nullopt for setup, or nothing for a void callback.
        return decltype(f(std::forward<decltype(args)>(args)...))();
    };
}

ShellCallbacks make_callbacks() {
    ShellCallbacks cb;
    cb.setup = guarded([]() -> std::optional<std::string> {
        append_log_line(setup_line(shell_word()));
        return std::nullopt;
    });
    cb.page_load = guarded([](PageLoadEvent e) {
        append_log_line(e == PageLoadEvent::started ? kLogPageLoadStarted : kLogPageLoadFinished);
    });
    cb.dispatch = guarded([](std::string_view name, const nlohmann::json& args, CommandHost& host) {
        return dispatch_for_build(name, args, host);
    });
    return cb;
}

AppConfig build_config_on_worker() {
    AppConfig config;
    std::string error;
    // The unary plus turns the captureless lambda into the plain function pointer that
    // run_on_big_stack takes; the AppConfig travels through the void pointer.
    auto job = +[](void* out) {
        try {
            *static_cast<AppConfig*>(out) = build_app_config();
        } catch (const std::exception& e) {
            internal_error(e.what());
        }
    };
    // 8u << 20 is 8,388,608 bytes; config is read only after the worker is done, since
    // run_on_big_stack waits for the thread.
    if (!run_on_big_stack(job, &config, 8u << 20, &error))
        internal_error("unable to create thread with 8MiB stack: " + error);
    return config;
}

}  // namespace

// The hooks are installed before the callbacks and configuration are built, so internal_error
// raised there goes through them. A start error ends with exit code 1; otherwise the normal-exit
// line is logged and the shell's exit code is returned.
int host_main() {
    write_log_header();
    install_internal_error_hook();
    install_crash_handler();
    const ShellCallbacks callbacks = make_callbacks();
    const AppConfig config = build_config_on_worker();
    const ShellResult result = run_shell(config, callbacks);
    if (result.start_error) {
        report_fatal(*result.start_error);
        return 1;
    }
    append_log_line(kLogNormalExit);
    return result.exit_code;
}

}  // namespace tarrowin
