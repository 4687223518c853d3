// Frames as long as a texture may be, 16384 pixels across or down: copied whole and
// exact, and a change in their very last block seen by the change detection.
#include "scripted_session.h"

#include <algorithm>

namespace wgc::test {
namespace {

constexpr int kLargestTextureExtent = 16384;

using LargestFrame = ScriptedSessionTest;

// The share of the frame that one block covers, cut at the frame's edges.
double BlockShare(Size frame, int blockColumn, int blockRow) {
    const int blockWidth = std::min(32, frame.width - blockColumn * 32);
    const int blockHeight = std::min(32, frame.height - blockRow * 32);
    return static_cast<double>(blockWidth) * blockHeight / (static_cast<double>(frame.width) * frame.height);
}

TEST_F(LargestFrame, LongestFramesAreCopiedAndTheirLastBlockIsSeen) {
    const Size sizes[] = {
        {kLargestTextureExtent, 1},
        {1, kLargestTextureExtent},
        {kLargestTextureExtent, 1024},
        {1024, kLargestTextureExtent},
    };
    for (const Size size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Restart();
        ASSERT_TRUE(StartSession({64, 64}));
        const Picture first = Pattern(size, 3);
        Deliver(first, size);
        EXPECT_TRUE(Shows(Recent(), first));

        const int lastColumn = (size.width - 1) / 32;
        const int lastRow = (size.height - 1) / 32;
        const Picture second = WithBlock(first, lastColumn, lastRow, {1, 2, 3, 4});
        Deliver(second, size);
        EXPECT_TRUE(Shows(Recent(), second));
        EXPECT_FLOAT_EQ(Ratio(), static_cast<float>(BlockShare(size, lastColumn, lastRow)));
    }
}

}  // namespace
}  // namespace wgc::test
