/*
 * Scans the change bitmap row by row and word by word, skips empty words, and peels runs of set
 * bits off each remaining word from the lowest bit up. Each run becomes one clamped rectangle, and
 * its area goes into the returned sum.
 */
#include "changed_rects.h"

#include "block_layout.h"

#include <algorithm>
#include <bit>

namespace wgc {
namespace {

// Rectangles of one word's runs of set bits, left to right.
std::uint32_t AppendWordRuns(std::uint32_t word, std::uint32_t firstBlockColumn, std::uint32_t top,
                             std::uint32_t bottom, std::uint32_t width, ChangedRectList& rects) {
    std::uint32_t area = 0;
    std::uint32_t bit = 0;
    while (word != 0) {
        // For word 0x6C in column 0 of a wide frame, two zeros are skipped and two ones give x 64
        // to 128; then one zero and two ones give 160 to 224.
        const auto skipped = static_cast<std::uint32_t>(std::countr_zero(word));
        bit += skipped;
        word >>= skipped;
        const auto length = static_cast<std::uint32_t>(std::countr_one(word));
        const std::uint32_t left = kBlockSize * (firstBlockColumn + bit);
        if (left >= width) break;
        const std::uint32_t right = std::min(left + kBlockSize * length, width);
        rects.push_back({left, top, 0, right, bottom, 0});
        area += (right - left) * (bottom - top);
        bit += length;
        // Shifting a 32-bit value by 32 is undefined, so a fully set word is ended explicitly.
        word = length < kBitsPerChangeWord ? word >> length : 0;
    }
    return area;
}

}  // namespace

std::uint32_t AppendChangedRects(std::span<const std::uint32_t> words, std::uint32_t wordsPerBlockRow,
                                 std::uint32_t width, std::uint32_t height, ChangedRectList& rects) {
    std::uint32_t area = 0;
    if (wordsPerBlockRow == 0) return area;
    // Trailing words that do not fill a whole block row are ignored.
    const auto rows = static_cast<std::uint32_t>(words.size() / wordsPerBlockRow);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t top = kBlockSize * row;
        if (top >= height) break;
        // At height 1080 the last row starts at 1056 and is only 24 pixels high.
        const std::uint32_t bottom = std::min(top + kBlockSize, height);
        for (std::uint32_t k = 0; k < wordsPerBlockRow; ++k) {
            const std::uint32_t word = words[row * wordsPerBlockRow + k];
            if (word != 0) area += AppendWordRuns(word, kBitsPerChangeWord * k, top, bottom, width, rects);
        }
    }
    return area;
}

}  // namespace wgc
