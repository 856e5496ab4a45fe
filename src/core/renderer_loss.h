// The page's renderer lost (its process crashed, was killed, or stopped answering): when the
// host stops reloading and gives up (what the log says is in core/messages.h).
#pragma once
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tarrowin {

// `browser_exited`: on Windows, WebView2's browser process itself, which takes the whole view
// with it (the view is made anew); counted as a renderer's exit is.
enum class RendererLoss { crashed, memory_limit, ended, unresponsive, browser_exited };

// Counts losses over a sliding minute: the third within one is one too many.
class RendererLossCounter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kLimit = 3;
    static constexpr Clock::duration kWindow = std::chrono::minutes(1);

    // Records a loss at `now`; true when the host should give up rather than reload.
    [[nodiscard]] bool too_many(Clock::time_point now);

private:
    std::deque<Clock::time_point> losses_;
};

// What the host does about one report of a lost renderer.
enum class RendererAct {
    ignore,   // a repeat of a hang already handled: nothing logged, no reload
    reload,   // log the loss and load the page afresh
    give_up,  // log the loss and end through the fatal report
};

// Decides on every report. An exit or a crash counts toward the counter's limit at once. A hang
// is one event however often it is reported (WebView2 repeats its unresponsive report every few
// seconds while the renderer hangs): its first report reloads the page without counting, and its
// repeats are ignored until a page has loaded again; a hang that outlasts kHangLimit counts as a
// loss once per kHangLimit (and reloads again), so a renderer that never answers again still
// ends the program within about a minute.
class RendererLossRule {
public:
    using Clock = RendererLossCounter::Clock;
    static constexpr Clock::duration kHangLimit = std::chrono::seconds(20);

    [[nodiscard]] RendererAct on_loss(RendererLoss why, Clock::time_point now);
    // A page finished loading: the renderer answers again, and a hang after this is a new one.
    void page_loaded() { hang_since_.reset(); }

private:
    RendererLossCounter counter_;
    std::optional<Clock::time_point> hang_since_;  // the report that began the hang being handled
};

}  // namespace tarrowin
