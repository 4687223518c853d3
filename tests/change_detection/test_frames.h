#pragma once

#include "change_rect.h"
#include "com_ptr.h"
#include "d3d_test_device.h"

#include <d3d11.h>

#include <cstdint>
#include <vector>

namespace wgc::test {

// A frame on the CPU: width x height BGRA pixels, one 32-bit word each (blue in the low byte).
struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// Pixels of varied colour and alpha, the same for the same seed.
Frame NoiseFrame(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

// The description of a frame texture as the capture delivers it.
D3D11_TEXTURE2D_DESC FrameDesc(std::uint32_t width, std::uint32_t height);

// A GPU texture holding the frame, with the frame's description.
ComPtr<ID3D11Texture2D> CreateFrameTexture(const TestDevice& d3d, const Frame& frame);

// What the detector must report for a frame pair: a block changed when any of its
// pixels inside the frame differs in red, green or blue; each maximal run of changed
// blocks within a group of 32 block columns (0-31, 32-63, ...) of a block row is one
// rectangle, clamped to the frame; the ratio is the rectangles' summed area over the
// frame's area, in single precision.
struct ExpectedChanges {
    ChangedRectList rects;
    float ratio = 0.0f;
};
ExpectedChanges ModelChanges(const Frame& previous, const Frame& current);

}  // namespace wgc::test
