// When the host stops reloading a lost renderer, and what the log says about a loss.
#include <gtest/gtest.h>

#include "core/renderer_loss.h"

using namespace tarrowin;
using namespace std::chrono_literals;

TEST(RendererLoss, TheThirdLossWithinAMinuteIsTooMany) {
    struct Case {
        const char* name;
        std::vector<std::chrono::seconds> at;  // loss times since start
        std::vector<bool> too_many;
    } cases[] = {
        {"three in quick succession", {0s, 1s, 2s}, {false, false, true}},
        {"spread over more than a minute", {0s, 40s, 61s, 102s}, {false, false, false, false}},
        {"the first has left the window", {0s, 30s, 59s, 61s}, {false, false, true, true}},
        {"exactly a minute apart does not count", {0s, 60s, 120s}, {false, false, false}},
    };
    for (const auto& c : cases) {
        RendererLossCounter counter;
        const auto t0 = RendererLossCounter::Clock::time_point{} + 1h;
        for (std::size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(counter.too_many(t0 + c.at[i]), c.too_many[i]) << c.name << ", loss " << i + 1;
    }
}
