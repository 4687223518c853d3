#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wgc {

// Copies height rows of width BGRA pixels from a mapping whose rows lie rowPitch
// bytes apart into a buffer whose rows follow each other without gaps.
inline void CopyFrameRows(std::uint8_t* destination, const std::uint8_t* source, std::size_t rowPitch,
                          std::uint32_t width, std::uint32_t height) noexcept {
    const std::size_t rowBytes = std::size_t{width} * 4;
    if (rowPitch == rowBytes) {
        std::memcpy(destination, source, rowBytes * height);
        return;
    }
    for (std::uint32_t row = 0; row < height; ++row) {
        std::memcpy(destination + row * rowBytes, source + row * rowPitch, rowBytes);
    }
}

}  // namespace wgc
