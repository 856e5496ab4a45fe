// Start-up sequence: log header, error hooks, callbacks, configuration, event loop, exit code.
#include "host/start.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "core/config.h"
#include "core/hotkeys.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/shell.h"
#include "diag/diagnostics.h"

namespace tarrowin {
namespace {

void write_log_header(Platform& p) {
    LogHeaderFacts facts;
    if (auto exe = p.executable_path()) facts.exe_path = lossy_utf8(*exe);
    facts.runtime_line = p.web_runtime_line();
    facts.log_path = log_file_path(p);
    for (const auto& line : log_header_lines(facts)) append_log_line(p, line);
}

// Callbacks run inside the shell's C callbacks: nothing may escape as an exception.
template <class F>
auto guarded(F f, std::source_location where = std::source_location::current()) {
    return [f, where](auto&&... args) {
        try {
            return f(std::forward<decltype(args)>(args)...);
        } catch (const std::exception& e) {
            internal_error(e.what(), where);
        } catch (...) {
            internal_error("unknown exception", where);
        }
        return decltype(f(std::forward<decltype(args)>(args)...))();
    };
}

ShellCallbacks make_callbacks(Platform& p, const Dispatcher& dispatch) {
    ShellCallbacks cb;
    cb.setup = guarded([&p]() -> std::optional<std::string> {
        append_log_line(p, setup_line(p.shell_word()));
        return std::nullopt;
    });
    const auto losses = std::make_shared<RendererLossRule>();
    cb.page_load = guarded([&p, losses](PageLoadEvent e) {
        append_log_line(p, e == PageLoadEvent::started ? kLogPageLoadStarted : kLogPageLoadFinished);
        if (e == PageLoadEvent::finished) losses->page_loaded();
    });
    cb.renderer_lost = guarded([&p, losses](RendererLoss why) {
        const RendererAct act = losses->on_loss(why, RendererLossRule::Clock::now());
        if (act == RendererAct::ignore) return false;
        append_log_line(p, renderer_loss_line(why));
        if (act == RendererAct::reload) return true;
        report_fatal(kRendererKeepsFailing);
        return false;
    });
    cb.dispatch = guarded([dispatch](std::string_view name, const nlohmann::json& args, CommandHost& host) {
        return dispatch(name, args, host);
    });
    return cb;
}

}  // namespace

int host_main(Platform& p, const Dispatcher& dispatch, AssetTable assets) {
    set_platform(p);
    write_log_header(p);
    install_internal_error_hook();
    p.install_crash_handler();
    const ShellCallbacks callbacks = make_callbacks(p, dispatch);
    // Built on this thread: it is shallow work (the policy, the asset table, the window's
    // settings) that needs no deep stack.
    AppConfig config = build_app_config(assets);
    // The one reading of the settings file: its problems are logged once, and the window's place
    // and the hotkeys both come from it.
    config.settings = load_settings(p);
    config.hotkeys = hotkeys_from_settings(p, config.settings);
    const ShellResult result = p.run_shell(config, callbacks);
    if (result.start_error) {
        report_fatal(*result.start_error);
        return 1;
    }
    // A failure reported on another thread while the window closed: that report ends the
    // process (exit code 1) once its box is closed; this is no normal exit.
    if (fatal_flag_taken())
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    append_log_line(p, kLogNormalExit);
    return result.exit_code;
}

}  // namespace tarrowin
