#include "designer/keep_reachable.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelp::designer {
namespace {

const QRect kArea(0, 0, 400, 300);

TEST(KeepReachable, AGroupMovesTogetherAsFarAsItsLastMemberOnTheForm) {
    const struct {
        std::vector<QRect> bounds;
        QPoint wanted, allowed;
    } cases[] = {
        {{{10, 10, 50, 40}}, {30, -5}, {30, -5}},                    // inside: as asked
        {{{10, 10, 50, 40}}, {-1000, 0}, {-59, 0}},                  // its last column stays on
        {{{10, 10, 50, 40}}, {0, 1000}, {0, 289}},                   // its first row stays on
        {{{10, 10, 50, 40}, {300, 10, 50, 40}}, {1000, 0}, {99, 0}}, // the right one stops both
        {{{-80, 10, 50, 40}}, {-10, 0}, {0, 0}},                     // already off: no further out
        {{{-80, 10, 50, 40}}, {30, 0}, {30, 0}},                     // but back in as asked
        {{{10, 10, 50, 40}, {-80, 10, 50, 40}}, {-5, 0}, {0, 0}},    // one off holds the group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted.x() << "," << c.wanted.y());
        EXPECT_EQ(ReachableDelta(c.bounds, kArea, c.wanted), c.allowed);
    }
}

TEST(KeepReachable, AResizedEdgeStopsAtTheFarSideOfTheForm) {
    const struct {
        QRect before, after, kept;
    } cases[] = {
        {{-40, 10, 50, 40}, {-40, 10, 20, 40}, {-40, 10, 41, 40}}, // right edge held at 0
        {{380, 10, 50, 40}, {420, 10, 10, 40}, {399, 10, 31, 40}}, // left edge held at 399
        {{10, -30, 50, 40}, {10, -30, 50, 10}, {10, -30, 50, 31}}, // bottom held at 0
        {{10, 290, 50, 40}, {10, 320, 50, 10}, {10, 299, 50, 31}}, // top held at 299
        {{-80, 10, 50, 40}, {-80, 10, 30, 40}, {-80, 10, 50, 40}}, // off already: no further
        {{10, 10, 50, 40}, {10, 10, 200, 40}, {10, 10, 200, 40}},  // growing is free
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReachableResize(c.before, c.after, kArea), c.kept);
}

} // namespace
} // namespace kelp::designer
