// When the host stops reloading a lost renderer, and what the log says about a loss.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/renderer_loss.h"

using namespace tarrowin;
using namespace std::chrono_literals;

// The window is strictly less than a minute: a loss 60 s or more before the newest drops out. For
// 0, 30, 59, 61, the loss at 61 still has 30 and 59 with it, so it is too many. For 0, 60, 120,
// the loss at 120 finds 0 and 60 outside, so it is not.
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
        // A fresh counter for each case, so no loss carries over between cases.
        RendererLossCounter counter;
        // Times are built from a fixed point an hour past the clock's zero, so the test needs no
        // real clock.
        const auto t0 = RendererLossCounter::Clock::time_point{} + 1h;
        for (std::size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(counter.too_many(t0 + c.at[i]), c.too_many[i]) << c.name << ", loss " << i + 1;
    }
}

// These cases show the rules. The first report of a hang reloads without counting. Its repeats are
// ignored until a page loads, unless 20 s have passed since the hang's last reload; that repeat
// reloads and counts. Crashes, exits, memory limits and browser exits each count, and a page load
// does not clear the count. The third count within a minute gives up.
TEST(RendererLoss, AHangIsOneEventUntilAPageLoadsUnlessItOutlastsTheLimit) {
    using A = RendererAct;
    // H is a hang report and C a crash.
    constexpr auto H = RendererLoss::unresponsive, C = RendererLoss::crashed;
    struct Step {
        std::chrono::seconds at;
        std::optional<RendererLoss> loss;  // none: a page finished loading
        std::optional<A> act;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a hang reported every 2 s for 15 s reloads once",
         {{0s, H, A::reload},
          {2s, H, A::ignore},
          {4s, H, A::ignore},
          {8s, H, A::ignore},
          {15s, H, A::ignore}}},
        {"a new hang after the page loaded again reloads again, without counting",
         {{0s, H, A::reload},
          {3s, {}, {}},
          {5s, H, A::reload},
          {6s, {}, {}},
          {9s, H, A::reload},
          {10s, C, A::reload},
          {11s, C, A::reload}}},
        {"a hang that never ends counts once per limit and ends the program within a minute",
         {{0s, H, A::reload},
          {19s, H, A::ignore},
          {20s, H, A::reload},
          {30s, H, A::ignore},
          {40s, H, A::reload},
          {59s, H, A::ignore},
          {60s, H, A::give_up}}},
        {"exits and crashes count as before",
         {{0s, C, A::reload},
          {1s, RendererLoss::memory_limit, A::reload},
          {2s, {}, {}},
          {3s, RendererLoss::ended, A::give_up}}},
        {"WebView2's browser process ending counts as a renderer's exit",
         {{0s, RendererLoss::browser_exited, A::reload},
          {2s, {}, {}},
          {10s, RendererLoss::browser_exited, A::reload},
          {12s, {}, {}},
          {20s, RendererLoss::browser_exited, A::give_up}}},
        {"a crash during a hang counts, and the hang's repeats are still ignored",
         {{0s, H, A::reload},
          {1s, C, A::reload},
          {2s, H, A::ignore},
          {3s, C, A::reload},
          {4s, C, A::give_up}}},
    };
    // Each case gets a fresh rule, so counts and open hangs start empty.
    for (const auto& c : cases) {
        RendererLossRule rule;
        const auto t0 = RendererLossRule::Clock::time_point{} + 1h;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // A step without a loss stands for a finished page load. It calls page_loaded and
            // expects no act.
            if (!s.loss) {
                rule.page_loaded();
                continue;
            }
            EXPECT_EQ(rule.on_loss(*s.loss, t0 + s.at), *s.act) << c.name << ", step " << i + 1;
        }
    }
}
