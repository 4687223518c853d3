#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "frame_pair.h"
#include "gpu_test_fixture.h"

namespace {

using wgc::testing::Channel;
using wgc::testing::FramePair;
using wgc::testing::kBlack;
using wgc::testing::kWhite;

// A 64 x 64 frame pair: 2 x 2 blocks, whose values the diff shader writes at texels (0,0), (1,0), (0,1), (1,1).
struct BlockValueCase {
    const char* name;
    std::function<void(FramePair&)> change;
    std::array<std::uint32_t, 4> values;
};

const BlockValueCase kBlockValueCases[] = {
    {"IdenticalFrames", [](FramePair&) {}, {0, 0, 0, 0}},
    {"AlphaOnly", [](FramePair& f) { f.step_everywhere(Channel::Alpha); }, {0, 0, 0, 0}},
    {"OneStepOfBlue", [](FramePair& f) { f.step(40, 10, Channel::Blue); }, {0, 230, 0, 0}},
    {"OneStepOfGreen", [](FramePair& f) { f.step(0, 0, Channel::Green); }, {230, 0, 0, 0}},
    {"BlackAgainstWhite", [](FramePair& f) { f.set(5, 40, kBlack, kWhite); }, {0, 0, 690, 0}},
    {"FullRedAndOneStepOfGreen", [](FramePair& f) { f.set(63, 63, 0xFF000010, 0xFFFF0110); }, {0, 0, 0, 460}},
    // Column x0 is scanned to its end before column x0 + 1: the one step of red comes first.
    {"ColumnFirstScan",
     [](FramePair& f) {
         f.step(32, 32 + 5, Channel::Red);
         f.set(33, 32, kBlack, kWhite);
     },
     {0, 0, 0, 230}},
};

// Every texel starts as this, so a block whose texel is never written shows.
constexpr std::uint32_t kUnwritten = 0xDEAD;

class DiffShaderTest : public wgc::testing::GpuTest<testing::TestWithParam<BlockValueCase>> {};

TEST_P(DiffShaderTest, StoresTheFirstDifferenceOfEachBlock) {
    FramePair frames(64, 64);
    GetParam().change(frames);
    // A 32-bit texture shows the value whole; the detector's 8-bit one keeps only whether it is zero.
    auto texels = passes().diff(frames, DXGI_FORMAT_R32_UINT, kUnwritten);
    std::array<std::uint32_t, 4> values = {texels[0], texels[1], texels[64], texels[65]};
    EXPECT_EQ(values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(FramePairs, DiffShaderTest, testing::ValuesIn(kBlockValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

using DiffShaderEdgeTest = wgc::testing::GpuTest<>;

TEST_F(DiffShaderEdgeTest, ComparesBlocksCutByTheEdgeAndWritesNothingBeyondTheFrame) {
    // 40 x 40 pixels: blocks (1, y) and (x, 1) hold only 8 columns or rows of the frame.
    FramePair frames(40, 40);
    frames.step(39, 0, Channel::Red);
    frames.step(0, 39, Channel::Red);
    frames.step(39, 39, Channel::Red);
    auto texels = passes().diff(frames, DXGI_FORMAT_R32_UINT, kUnwritten);
    for (std::uint32_t y = 0; y < 40; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
            std::uint32_t expected = x >= 2 || y >= 2 ? kUnwritten : (x == 0 && y == 0 ? 0 : 230);
            EXPECT_EQ(texels[y * 40 + x], expected) << "texel (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
