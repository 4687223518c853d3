#pragma once

#include <cstdint>
#include <vector>

namespace wgc::testing {

constexpr std::uint32_t ceil_div(std::uint32_t n, std::uint32_t d) { return (n + d - 1) / d; }

// The 32 x 32 blocks of a frame and the change words that describe them: one word per
// 32 block columns of a block row, bit i of word k standing for block column 32k + i.
struct BlockGrid {
    std::uint32_t columns;
    std::uint32_t rows;
    std::uint32_t wordsPerRow;

    static BlockGrid of(std::uint32_t width, std::uint32_t height) {
        std::uint32_t columns = ceil_div(width, 32);
        return {columns, ceil_div(height, 32), ceil_div(columns, 32)};
    }
    std::uint32_t words() const { return rows * wordsPerRow; }
};

struct Block {
    std::uint32_t column;
    std::uint32_t row;
};

inline std::vector<std::uint32_t> change_words(const BlockGrid& grid, const std::vector<Block>& changed) {
    std::vector<std::uint32_t> words(grid.words());
    for (const auto& block : changed) {
        words.at(block.row * grid.wordsPerRow + block.column / 32) |= 1u << (block.column % 32);
    }
    return words;
}

}  // namespace wgc::testing
