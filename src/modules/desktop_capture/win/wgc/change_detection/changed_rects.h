#pragma once

#include "change_rect.h"

#include <cstdint>
#include <span>

namespace wgc {

// Appends one rectangle for each maximal run of set bits inside one change word,
// block row by block row from the top and left to right within a row, and returns
// their summed area. Bit i of word k of block row r stands for the block at
// x = 32 * (32k + i), y = 32r; edge blocks are clamped to width x height, and a run
// that starts at or beyond the width ends its word. Runs are never joined across
// words or rows.
std::uint32_t AppendChangedRects(std::span<const std::uint32_t> words, std::uint32_t wordsPerBlockRow,
                                 std::uint32_t width, std::uint32_t height, ChangedRectList& rects);

}  // namespace wgc
