#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "block_grid.h"
#include "gpu_test_fixture.h"

namespace {

using wgc::testing::BlockGrid;

constexpr std::uint32_t kMarker = 0xA5A5A5A5;

struct Texel {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t value;
};

struct ReduceCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<Texel> texels;                          // non-zero texels of the difference texture
    std::map<std::uint32_t, std::uint32_t> nonZeroWords;  // word index -> word
};

const ReduceCase kReduceCases[] = {
    // 60 block columns, 2 words per row; column 60 (texWidth) is read, column 61 is not.
    {"Width1920",
     1920,
     1080,
     {{0, 0, 1}, {31, 0, 255}, {32, 0, 7}, {59, 33, 1}, {60, 5, 9}, {61, 5, 9}, {5, 40, 3}},
     {{0, 0x80000001}, {1, 0x00000001}, {5 * 2 + 1, 0x10000000}, {33 * 2 + 1, 0x08000000}}},
    // 32 block columns fill the one word of each row exactly; column 32 lies in no word.
    {"Width1024", 1024, 64, {{31, 1, 1}, {32, 1, 1}}, {{1, 0x80000000}}},
    // 157 block columns, 5 words per row: columns 128 to 156 (x from 4096) have bits of word 4.
    {"Width5000", 5000, 64, {{128, 0, 1}, {156, 1, 1}, {157, 1, 1}}, {{4, 0x00000001}, {5 + 4, 0x30000000}}},
    // The widest texture: 512 block columns, 16 words per row, as many as the 16 threads across.
    {"Width16384", 16384, 40, {{0, 0, 1}, {480, 0, 1}, {511, 1, 1}}, {{0, 1}, {15, 1}, {16 + 15, 0x80000000}}},
    {"OnePixel", 1, 1, {{0, 0, 1}}, {{0, 1}}},
};

class ReduceShaderTest : public wgc::testing::GpuTest<testing::TestWithParam<ReduceCase>> {};

TEST_P(ReduceShaderTest, PacksTheTexelsOfEachBlockRowIntoItsWords) {
    const auto& param = GetParam();
    BlockGrid grid = BlockGrid::of(param.width, param.height);
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(param.width) * param.height);
    for (const auto& texel : param.texels) texels.at(static_cast<std::size_t>(texel.y) * param.width + texel.x) = texel.value;
    // Room for every thread of the dispatch: 16 words across, 16 rows per group of rows.
    std::uint32_t buffer_words = 16 * 16 * wgc::testing::ceil_div(param.height, 512);

    auto words = passes().reduce(param.width, param.height, texels, buffer_words, kMarker);

    ASSERT_EQ(words.size(), buffer_words);
    for (std::uint32_t i = 0; i < buffer_words; ++i) {
        std::uint32_t expected = i >= grid.words()                ? kMarker
                                 : param.nonZeroWords.count(i) != 0 ? param.nonZeroWords.at(i)
                                                                    : 0;
        EXPECT_EQ(words[i], expected) << "word " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(DifferenceTextures, ReduceShaderTest, testing::ValuesIn(kReduceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
