// Frame pairs through the real GPU passes, against the CPU model of the block rules.
#include "detector_fixture.h"

#include <random>
#include <string>

namespace wgc::test {
namespace {

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};

std::string SizeName(const ::testing::TestParamInfo<Size>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class RandomChanges : public DetectorOnDevice, public ::testing::WithParamInterface<Size> {};

// Each frame changes a few random pixels in one colour channel by one step, and
// others only in alpha, which must count as unchanged.
TEST_P(RandomChanges, EveryComparisonMatchesTheModel) {
    const auto [width, height] = GetParam();
    // Seeded from the size alone, so a failing size repeats the same changes on the next run.
    std::mt19937 random(width * 7919 + height);
    Frame previous = NoiseFrame(width, height, 1);
    Prepare(previous);
    const std::uint32_t pixelCount = width * height;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Frame next = previous;
        // Round 0 changes no colour at all, so its alpha flips must give an empty list and a ratio
        // of 0. The later rounds make 1 to 24 changes, limited to one for the frame of a single
        // pixel.
        const std::uint32_t changes = round == 0 ? 0 : std::min<std::uint32_t>(pixelCount, 1 + random() % 24);
        for (std::uint32_t i = 0; i < changes; ++i) {
            std::uint32_t& pixel = next.pixels[random() % pixelCount];
            const std::uint32_t shift = 8 * (random() % 3);
            // Flipping the lowest bit moves the channel by one: 6 becomes 7, 7 becomes 6, with no
            // overflow into the neighbouring channel. Two hits on the same channel of a pixel
            // cancel out, which is why the expectation is computed from the finished frames and
            // not from the number of changes.
            pixel = (pixel & ~(0xFFu << shift)) | ((((pixel >> shift) & 0xFF) ^ 1u) << shift);
        }
        // The top byte is alpha. In the 1 x 1 frame all eight flips hit the same pixel and cancel.
        for (int i = 0; i < 8; ++i) next.pixels[random() % pixelCount] ^= 0xFF000000;
        const ExpectedChanges expected = ModelChanges(previous, next);
        const Comparison result = Compare(next);
        ASSERT_TRUE(result.compared);
        EXPECT_EQ(result.rects, expected.rects);
        // An exact comparison, so the detector and the model must arrive at the same float,
        // without a tolerance.
        EXPECT_EQ(result.ratio, expected.ratio);
        // Compare has made `next` the detector's previous frame; the model's side has to follow,
        // or the next round would compare different pairs.
        previous = std::move(next);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, RandomChanges,
                         ::testing::Values(Size{1920, 1080}, Size{1930, 1090}, Size{5000, 70}, Size{33, 33},
                                           Size{1, 1}),
                         SizeName);

TEST_F(DetectorOnDevice, FullChangeReportsTwoRunsPerBlockRowAndTheWholeFrame) {
    Prepare(NoiseFrame(1920, 1080, 1));
    Frame inverted = NoiseFrame(1920, 1080, 1);
    // Inverts the three colour bytes and keeps alpha, so no pixel stays equal.
    for (std::uint32_t& pixel : inverted.pixels) pixel ^= 0x00FFFFFF;
    const Comparison result = Compare(inverted);
    ASSERT_TRUE(result.compared);
    // 1080 lines make 34 block rows, and 1920 pixels make 60 blocks, held in one full word and 28
    // bits of a second. Runs end at the word border, x 1024, so a row gives two rectangles: 34 * 2
    // = 68.
    ASSERT_EQ(result.rects.size(), 68u);
    for (std::uint32_t row = 0; row < 34; ++row) {
        // Row 33 starts at 1056 and would end at 1088, so it is cut at the frame's 1080 lines.
        const std::uint32_t bottom = row == 33 ? 1080 : 32 * row + 32;
        EXPECT_EQ(result.rects[2 * row], (ChangeRect{0, 32 * row, 0, 1024, bottom, 0}));
        EXPECT_EQ(result.rects[2 * row + 1], (ChangeRect{1024, 32 * row, 0, 1920, bottom, 0}));
    }
    EXPECT_EQ(result.ratio, 1.0f);
}

// One changed pixel, and the rectangle of its block as a host would receive it.
struct SinglePixelCase {
    const char* name;
    Size size;
    std::uint32_t x;
    std::uint32_t y;
    ChangeRect rect;
};

class SinglePixelChange : public DetectorOnDevice, public ::testing::WithParamInterface<SinglePixelCase> {};

TEST_P(SinglePixelChange, ReportsItsBlockClampedToTheFrame) {
    const SinglePixelCase& c = GetParam();
    const Frame first = NoiseFrame(c.size.width, c.size.height, 3);
    Prepare(first);
    Frame next = first;
    // Flips the lowest bit of one colour byte, the smallest difference a pixel can have.
    next.at(c.x, c.y) ^= 0x00000100;
    const Comparison result = Compare(next);
    ASSERT_TRUE(result.compared);
    EXPECT_EQ(result.rects, ChangedRectList{c.rect});
    // The clamped area counts, not the full block: PartialCorner covers 10 * 2 = 20 pixels of 1930
    // * 1090.
    const std::uint32_t area = (c.rect.right - c.rect.left) * (c.rect.bottom - c.rect.top);
    EXPECT_EQ(result.ratio, static_cast<float>(area) / static_cast<float>(c.size.width * c.size.height));
}

// Left and top are the pixel's coordinates rounded down to a multiple of 32: x 1000 lies in block
// 31, from 992, and y 517 in block 16, from 512. BeyondX4096 lies in block 156, whose bit is in
// the fifth word of its row.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SinglePixelChange,
    ::testing::Values(SinglePixelCase{"FirstBlock", {1920, 1080}, 0, 0, {0, 0, 0, 32, 32, 0}},
                      SinglePixelCase{"InnerBlock", {1920, 1080}, 1000, 517, {992, 512, 0, 1024, 544, 0}},
                      SinglePixelCase{"LastBlockColumn", {1920, 1080}, 1919, 500, {1888, 480, 0, 1920, 512, 0}},
                      SinglePixelCase{"LastBlockRow", {1920, 1080}, 100, 1079, {96, 1056, 0, 128, 1080, 0}},
                      SinglePixelCase{"PartialCorner", {1930, 1090}, 1929, 1089, {1920, 1088, 0, 1930, 1090, 0}},
                      SinglePixelCase{"BeyondX4096", {5000, 70}, 4999, 69, {4992, 64, 0, 5000, 70, 0}},
                      SinglePixelCase{"OnePixelFrame", {1, 1}, 0, 0, {0, 0, 0, 1, 1, 0}}),
    [](const ::testing::TestParamInfo<SinglePixelCase>& info) { return std::string(info.param.name); });

TEST_F(DetectorOnDevice, OneBlockOf1920x1080IsItsShareOfTheFrame) {
    const Frame first = NoiseFrame(1920, 1080, 4);
    Prepare(first);
    Frame next = first;
    next.at(40, 40) ^= 0x00010000;
    EXPECT_EQ(Compare(next).ratio, 1024.0f / (1920.0f * 1080.0f));
}

// The caller's list travels to the detector and comes back, refilled, one call later,
// so a steady capture allocates no rectangle storage.
TEST_F(DetectorOnDevice, ConsecutiveComparisonsExchangeTheListsStorage) {
    Frame frame = NoiseFrame(256, 64, 5);
    Prepare(frame);
    ChangedRectList callerList;
    // Gives the list storage of its own before the first call, so that `callerStorage` is an
    // address that can be recognised later.
    callerList.reserve(64);
    const ChangeRect* callerStorage = callerList.data();
    float ratio = 0.0f;
    for (int call = 0; call < 2; ++call) {
        // The same flip in both calls switches the pixel back and forth, so the frame differs from
        // the one kept before it each time.
        frame.at(0, 0) ^= 0x000000FF;
        const ComPtr<ID3D11Texture2D> texture = CreateFrameTexture(d3d, frame);
        // clear() keeps the capacity, so the storage handed over is the one received from the call
        // before.
        callerList.clear();
        ASSERT_TRUE(detector.Detect(texture.get(), &callerList, &ratio));
        detector.SetPrevious(texture.get());
        EXPECT_EQ(callerList, ChangedRectList{(ChangeRect{0, 0, 0, 32, 32, 0})});
        // The first call returns the detector's storage and keeps the caller's; the second hands
        // the caller's back. The addresses therefore differ at call 0 and match at call 1.
        EXPECT_EQ(callerList.data() == callerStorage, call == 1);
    }
}

}  // namespace
}  // namespace wgc::test
