/*
 * Checks that the interval is 0.06 times the frequency with the fraction cut off, not rounded:
 * 3'579'545 gives 214'772.7 and so 214'772.
 */
#include "frame_interval.h"

#include <gtest/gtest.h>

namespace wgc {
namespace {

TEST(MinFrameInterval, IsSixtyMillisecondsOfCounterTicksTruncated) {
    struct Case {
        std::int64_t frequency;
        std::uint32_t interval;
    };
    const Case cases[] = {
        {10'000'000, 600'000},
        {3'579'545, 214'772},
        {14'318'180, 859'090},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MinFrameIntervalFor(c.frequency), c.interval) << c.frequency;
    }
}

}  // namespace
}  // namespace wgc
