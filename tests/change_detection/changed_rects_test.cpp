// Rectangles from given change words, with the edges of the frame where they matter.
#include "changed_rects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wgc::test {
namespace {

// A bit stands for a block of 32 x 32 pixels, lowest bit leftmost, so bit b of word w in a row
// starts at x = 1024 * w + 32 * b. `area` is the sum of the areas of the clamped rectangles, which
// AppendChangedRects returns.
struct WordsCase {
    const char* name;
    std::vector<std::uint32_t> words;
    std::uint32_t wordsPerBlockRow;
    std::uint32_t width;
    std::uint32_t height;
    ChangedRectList rects;
    std::uint32_t area;
};

class ChangedRectsFromWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ChangedRectsFromWords, AreTheRunsOfEachWord) {
    const WordsCase& c = GetParam();
    ChangedRectList rects;
    EXPECT_EQ(AppendChangedRects(c.words, c.wordsPerBlockRow, c.width, c.height, rects), c.area);
    EXPECT_EQ(rects, c.rects);
}

ChangedRectList AlternateBlocks() {
    ChangedRectList rects;
    // 0x55555555 sets the 16 even bits, so `left` runs 0, 64, ... 960 and an unchanged block
    // separates each rectangle from the next.
    for (std::uint32_t left = 0; left < 1024; left += 64) rects.push_back({left, 0, 0, left + 32, 32, 0});
    return rects;
}

// With width 1930, bits 27 to 29 of word 1 span x 1888 to 1984 and are cut at 1930, while a run
// from bit 29 would start at 1952 and gives nothing. In the last case the third word would mark y
// 32 to 64, inside the frame, but its row lacks a second word.
INSTANTIATE_TEST_SUITE_P(
    Words, ChangedRectsFromWords,
    ::testing::Values(
        WordsCase{"NoChange", {0, 0, 0, 0}, 2, 1920, 64, {}, 0},
        WordsCase{"WholeWord", {0xFFFFFFFF, 0}, 2, 4096, 4096, {{0, 0, 0, 1024, 32, 0}}, 1024 * 32},
        WordsCase{"AlternateBits", {0x55555555, 0}, 2, 4096, 4096, AlternateBlocks(), 16 * 1024},
        WordsCase{"TwoRunsOfOneWord", {0b100111}, 1, 4096, 4096,
                  {{0, 0, 0, 96, 32, 0}, {160, 0, 0, 192, 32, 0}}, 4096},
        WordsCase{"RunsNeverJoinAcrossWords", {1u << 31, 1}, 2, 1920, 1080,
                  {{992, 0, 0, 1024, 32, 0}, {1024, 0, 0, 1056, 32, 0}}, 2048},
        WordsCase{"RunsNeverJoinAcrossRows", {0, 1, 0, 1}, 2, 1920, 1080,
                  {{1024, 0, 0, 1056, 32, 0}, {1024, 32, 0, 1056, 64, 0}}, 2048},
        WordsCase{"RightEdgeClampsARunThatPassesIt", {0, 7u << 27}, 2, 1930, 1080,
                  {{1888, 0, 0, 1930, 32, 0}}, 42 * 32},
        WordsCase{"RunFromBeyondTheWidthEndsItsWord", {0, 1u | (1u << 29) | (1u << 31)}, 2, 1930, 1080,
                  {{1024, 0, 0, 1056, 32, 0}}, 1024},
        WordsCase{"LastRowOf1080", [] {
                      // 1080 lines need 34 block rows of two words. Word 66 opens row 33, which
                      // starts at y 1056 and has 24 lines left.
                      std::vector<std::uint32_t> words(34 * 2, 0);
                      words[33 * 2] = 1;
                      return words;
                  }(),
                  2, 1920, 1080, {{0, 1056, 0, 32, 1080, 0}}, 32 * 24},
        WordsCase{"RowsBeyondTheHeightGiveNothing", {0, 0, 1}, 1, 64, 64, {}, 0},
        WordsCase{"FifthWordOf5000", {0, 0, 0, 0, 1u << 28}, 5, 5000, 70, {{4992, 0, 0, 5000, 32, 0}}, 8 * 32},
        WordsCase{"TrailingPartialRowIsNotRead", {1, 0, 1}, 2, 64, 64, {{0, 0, 0, 32, 32, 0}}, 1024}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wgc::test
