/*
 * Turns each report of a lost renderer into ignore, reload or give up, counting the losses over a
 * sliding window.
 */
#include "core/renderer_loss.h"

namespace tarrowin {

// Drops losses that are at least kWindow old, then records this one. Losses at 0 s, 30 s and 50 s
// give true on the third report. At 0 s, 30 s and 61 s, the 0 s loss is dropped and two remain,
// which gives false.
bool RendererLossCounter::too_many(Clock::time_point now) {
    while (!losses_.empty() && now - losses_.front() >= kWindow) losses_.pop_front();
    losses_.push_back(now);
    return static_cast<int>(losses_.size()) >= kLimit;
}

RendererAct RendererLossRule::on_loss(RendererLoss why, Clock::time_point now) {
    if (why == RendererLoss::unresponsive) {
        if (!hang_since_) {
            hang_since_ = now;
            return RendererAct::reload;
        }
        // Repeats that come within kHangLimit of the hang's start are ignored. A later repeat
        // restarts the hang's clock and then counts as a loss, like an exit does.
        if (now - *hang_since_ < kHangLimit) return RendererAct::ignore;
        hang_since_ = now;
    }
    return counter_.too_many(now) ? RendererAct::give_up : RendererAct::reload;
}

}  // namespace tarrowin
