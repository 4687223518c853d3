#pragma once

#include <array>
#include <cstdint>

namespace wgc {

inline constexpr std::uint32_t kBlockSize = 32;
inline constexpr std::uint32_t kBitsPerChangeWord = 32;

constexpr std::uint32_t CeilDiv(std::uint32_t n, std::uint32_t divisor) noexcept {
    return n / divisor + (n % divisor != 0 ? 1 : 0);
}

constexpr std::uint32_t BlockCount(std::uint32_t pixels) noexcept { return CeilDiv(pixels, kBlockSize); }

// One bit per block column: at most 16 words for the 16384 pixels a Direct3D 11 texture may span.
constexpr std::uint32_t WordsPerBlockRow(std::uint32_t width) noexcept {
    return CeilDiv(BlockCount(width), kBitsPerChangeWord);
}

// Both shaders' constant buffer DiffTexInfo: four 32-bit unsigned integers, in the
// diff shader width, height, rectW, rectH, in the reduce shader buffWidth,
// buffHeight, texWidth, texStep.
using DiffTexInfo = std::array<std::uint32_t, 4>;

}  // namespace wgc
