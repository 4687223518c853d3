#include <gtest/gtest.h>

#include "gpu_test_fixture.h"

namespace {

using ClearShaderTest = wgc::testing::GpuTest<>;

TEST_F(ClearShaderTest, ZeroesTheWordsOfTheViewAndNothingBeyond) {
    constexpr std::uint32_t kMarker = 0xA5A5A5A5;
    // 36 words seen by the view, 3 groups of 16 threads: threads 36 to 47 lie beyond it.
    auto words = passes().clear(48, 36, 3, kMarker);
    ASSERT_EQ(words.size(), 48u);
    for (std::uint32_t i = 0; i < 48; ++i) EXPECT_EQ(words[i], i < 36 ? 0 : kMarker) << "word " << i;
}

}  // namespace
