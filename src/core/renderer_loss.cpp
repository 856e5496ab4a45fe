#include "core/renderer_loss.h"

namespace tarrowin {

std::string renderer_loss_line(RendererLoss why) {
    std::string_view what = "崩溃";
    switch (why) {
        case RendererLoss::crashed: what = "崩溃"; break;
        case RendererLoss::memory_limit: what = "超出内存上限"; break;
        case RendererLoss::ended: what = "被系统结束"; break;
        case RendererLoss::unresponsive: what = "无响应"; break;
    }
    return "页面渲染进程丢失（" + std::string(what) + "）";
}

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
        if (now - *hang_since_ < kHangLimit) return RendererAct::ignore;
        hang_since_ = now;
    }
    return counter_.too_many(now) ? RendererAct::give_up : RendererAct::reload;
}

}  // namespace tarrowin
