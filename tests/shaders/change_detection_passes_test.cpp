#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "block_grid.h"
#include "frame_pair.h"
#include "gpu_test_fixture.h"

namespace {

using wgc::testing::Block;
using wgc::testing::BlockGrid;
using wgc::testing::Channel;
using wgc::testing::FramePair;

// The changed list holds block coordinates, not pixels: pixel (700, 300) divided by 32 gives block
// {21, 9}. Its order does not matter, since the bits are ORed together.
struct FrameCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::function<void(FramePair&)> change;
    std::vector<Block> changed;
};

std::vector<Block> every_block(std::uint32_t width, std::uint32_t height) {
    BlockGrid grid = BlockGrid::of(width, height);
    std::vector<Block> blocks;
    for (std::uint32_t row = 0; row < grid.rows; ++row) {
        for (std::uint32_t column = 0; column < grid.columns; ++column) blocks.push_back({column, row});
    }
    return blocks;
}

const FrameCase kFrameCases[] = {
    {"IdenticalFrames", 1920, 1080, [](FramePair&) {}, {}},
    {"AlphaOnly", 1920, 1080, [](FramePair& f) { f.step_everywhere(Channel::Alpha); }, {}},
    {"OneStepOfOneChannel", 1920, 1080, [](FramePair& f) { f.step(700, 300, Channel::Blue); }, {{21, 9}}},
    {"BlackAgainstWhite", 1920, 1080, [](FramePair& f) { f.set(64, 64, wgc::testing::kBlack, wgc::testing::kWhite); },
     {{2, 2}}},
    {"LastBlockColumn", 1920, 1080, [](FramePair& f) { f.step(1919, 500, Channel::Red); }, {{59, 15}}},
    {"LastBlockRow", 1920, 1080, [](FramePair& f) { f.step(100, 1079, Channel::Green); }, {{3, 33}}},
    {"EveryPixel", 1920, 1080, [](FramePair& f) { f.step_everywhere(Channel::Red); }, every_block(1920, 1080)},
    {"PartialBlocksAtBothEdges", 1930, 1090,
     [](FramePair& f) {
         // 1930 x 1090 pixels give 61 x 35 blocks; the last column is 10 pixels wide and the last
         // row 2 pixels high.
         f.step(1929, 1089, Channel::Red);
         f.step(1920, 0, Channel::Blue);
         f.step(1919, 1088, Channel::Green);
     },
     {{60, 0}, {59, 34}, {60, 34}}},
    {"OnePixelFrame", 1, 1, [](FramePair& f) { f.step(0, 0, Channel::Red); }, {{0, 0}}},
    {"OneBlockFrame", 32, 32, [](FramePair& f) { f.step(31, 31, Channel::Red); }, {{0, 0}}},
    {"JustOverOneBlock", 33, 33,
     [](FramePair& f) {
         f.step(32, 0, Channel::Red);
         f.step(32, 32, Channel::Red);
     },
     {{1, 0}, {1, 1}}},
    {"Width1024", 1024, 64,
     [](FramePair& f) {
         // 32 columns fill exactly one word, so column 31 is its top bit and row 1 starts at word
         // 1.
         f.step(1023, 0, Channel::Red);
         f.step(0, 63, Channel::Red);
     },
     {{31, 0}, {0, 1}}},
    {"Width1920", 1920, 64,
     [](FramePair& f) {
         // 60 columns need two words a row, and column 32 is bit 0 of the second.
         f.step(1024, 0, Channel::Red);
         f.step(1919, 33, Channel::Red);
     },
     {{32, 0}, {59, 1}}},
    {"Width5000", 5000, 64,
     [](FramePair& f) {
         // 157 columns take five words a row, so block (156, 1) is bit 28 of word 5 + 4 = 9.
         f.step(4096, 0, Channel::Red);
         f.step(4999, 63, Channel::Red);
     },
     {{128, 0}, {156, 1}}},
    {"Width16384", 16384, 64,
     [](FramePair& f) {
         f.step(16383, 0, Channel::Red);
         f.step(8192, 40, Channel::Red);
     },
     {{511, 0}, {256, 1}}},
};

// The same bytecode over both difference textures the detector makes: R32_UINT keeps the diff
// shader's values whole (230 to 690), R8_UINT only whether they are zero.
struct DifferenceFormat {
    const char* name;
    DXGI_FORMAT format;
};

const DifferenceFormat kDifferenceFormats[] = {{"R8", DXGI_FORMAT_R8_UINT}, {"R32", DXGI_FORMAT_R32_UINT}};

class ChangeDetectionPassesTest
    : public wgc::testing::GpuTest<testing::TestWithParam<std::tuple<FrameCase, DifferenceFormat>>> {};

TEST_P(ChangeDetectionPassesTest, SetTheBitOfEveryChangedBlockAndNoOther) {
    const auto& [param, difference] = GetParam();
    FramePair frames(param.width, param.height);
    param.change(frames);
    BlockGrid grid = BlockGrid::of(param.width, param.height);
    EXPECT_EQ(passes().detect(frames, difference.format), wgc::testing::change_words(grid, param.changed));
}

INSTANTIATE_TEST_SUITE_P(FramePairs, ChangeDetectionPassesTest,
                         testing::Combine(testing::ValuesIn(kFrameCases), testing::ValuesIn(kDifferenceFormats)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
