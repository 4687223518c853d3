/*
 * Checks the decision to drop a frame that comes too early, and the conversion of the interval
 * between counter ticks and 100-ns units. IsTooSoonAfter also updates the reference time passed to
 * it: a kept frame becomes the reference, a dropped one does so in the cases where time ran
 * backwards or the reference was not yet positive.
 */
#include "frame_interval.h"
#include "frame_throttle.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wgc {
namespace {

constexpr std::uint32_t kInterval = 600'000;  // 60 ms in 100-ns units

TEST(FrameThrottle, KeepsFramesAtLeastOneIntervalApart) {
    struct Case {
        const char* name;
        std::int64_t lastFrameTime;
        std::int64_t frameTime;
        bool tooSoon;
        std::int64_t lastFrameTimeAfter;
    };
    // A drop that moved the reference could starve a fast stream: frames 200'000 apart pass at
    // every third one because all are measured from the last kept. The jumps have low 32 bits of
    // zero, so a difference cut to 32 bits would wrongly drop them.
    const Case cases[] = {
        {"first frame at the interval passes", 0, kInterval, false, kInterval},
        {"first frame below the interval is dropped but becomes the reference", 0, kInterval - 1, true,
         kInterval - 1},
        {"exactly one interval later passes", 5'000'000, 5'000'000 + kInterval, false, 5'000'000 + kInterval},
        {"one unit short is dropped and moves nothing", 5'000'000, 5'000'000 + kInterval - 1, true, 5'000'000},
        {"time going backwards is dropped and becomes the reference", 5'000'000, 4'000'000, true, 4'000'000},
        {"a jump of 2^32 passes", 5'000'000, 5'000'000 + (std::int64_t{1} << 32), false,
         5'000'000 + (std::int64_t{1} << 32)},
        {"a jump beyond 2^32 passes", 5'000'000, 5'000'000 + (std::int64_t{3} << 40), false,
         5'000'000 + (std::int64_t{3} << 40)},
        {"a negative reference is replaced", -10, 100, true, 100},
    };
    for (const Case& c : cases) {
        std::int64_t lastFrameTime = c.lastFrameTime;
        EXPECT_EQ(IsTooSoonAfter(c.frameTime, lastFrameTime, kInterval), c.tooSoon) << c.name;
        EXPECT_EQ(lastFrameTime, c.lastFrameTimeAfter) << c.name;
    }
}

TEST(FrameThrottle, NextFrameIsMeasuredFromAnEarlierStamp) {
    std::int64_t lastFrameTime = 5'000'000;
    EXPECT_TRUE(IsTooSoonAfter(4'000'000, lastFrameTime, kInterval));
    // 4'600'000 still lies before the first stamp of 5'000'000, yet it passes.
    EXPECT_FALSE(IsTooSoonAfter(4'000'000 + kInterval, lastFrameTime, kInterval));
}

TEST(FrameThrottle, IntervalIsSixtyMillisecondsWhateverTheCounterFrequency) {
    for (std::int64_t frequency : {10'000'000LL, 3'579'545LL, 14'318'180LL, 2'400'000'000LL}) {
        // At 3'579'545 the cut of 0.7 tick costs about 2 units, within the tolerance of 2 + 1.
        const std::uint32_t spacing = CounterTicksIn100ns(MinFrameIntervalFor(frequency), frequency);
        // Within the one counter tick that the truncated interval may lose.
        EXPECT_NEAR(spacing, 600'000, 10'000'000 / frequency + 1) << frequency;
    }
    EXPECT_EQ(CounterTicksIn100ns(MinFrameIntervalFor(10'000'000), 10'000'000), 600'000u);
}

}  // namespace
}  // namespace wgc
