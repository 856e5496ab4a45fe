#include "core/renderer_loss.h"

namespace tarrowin {

bool RendererLossCounter::too_many(Clock::time_point now) {
    while (!losses_.empty() && now - losses_.front() >= kWindow) losses_.pop_front();
    losses_.push_back(now);
    return static_cast<int>(losses_.size()) >= kLimit;
}

}  // namespace tarrowin
