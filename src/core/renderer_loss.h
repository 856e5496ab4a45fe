// The page's renderer lost (its process crashed, was killed, or stopped answering): what the
// log says, and when the host stops reloading and gives up.
#pragma once
#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace tarrowin {

enum class RendererLoss { crashed, memory_limit, ended, unresponsive };

// The log line of a loss: "页面渲染进程丢失（" + what happened + "）".
std::string renderer_loss_line(RendererLoss why);

// The fatal report's message once the renderer keeps failing.
inline constexpr std::string_view kRendererKeepsFailing =
    "页面渲染进程反复失效（一分钟内 3 次），不再重新加载";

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
