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

}  // namespace tarrowin
