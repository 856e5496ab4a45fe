// The page's renderer lost (its process crashed, was killed, or stopped answering): when the
// host stops reloading and gives up (what the log says is in core/messages.h).
#pragma once
#include <chrono>
#include <deque>

namespace tarrowin {

enum class RendererLoss { crashed, memory_limit, ended, unresponsive };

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

}  // namespace tarrowin
