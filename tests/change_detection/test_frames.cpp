/*
 * Makes repeatable noise frames, uploads frames as Direct3D textures, and works out on the CPU
 * which rectangles differ between two frames. ModelChanges walks the block grid row by row and
 * asks BlockDiffers about each block, so its answer rests on nothing but the two pixel arrays.
 * Both frames must have the same size, because the loops take their bounds from the current frame
 * alone.
 */
#include "test_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace wgc::test {
namespace {

constexpr std::uint32_t kBlock = 32;
// Drops the top byte, which holds alpha: 0xFF102030 and 0x00102030 count as equal.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

bool BlockDiffers(const Frame& previous, const Frame& current, std::uint32_t column, std::uint32_t row) {
    // The minimum cuts the last block off at the frame's edge: with a height of 70, block row 2
    // covers y 64 to 69.
    for (std::uint32_t y = row * kBlock; y < std::min((row + 1) * kBlock, current.height); ++y) {
        for (std::uint32_t x = column * kBlock; x < std::min((column + 1) * kBlock, current.width); ++x) {
            if ((previous.at(x, y) ^ current.at(x, y)) & kRgbMask) return true;
        }
    }
    return false;
}

}  // namespace

Frame NoiseFrame(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    Frame frame{width, height, std::vector<std::uint32_t>(std::size_t{width} * height)};
    // The standard fixes this generator's sequence, so a seed gives the same pixels with every
    // library.
    std::mt19937 random(seed);
    std::generate(frame.pixels.begin(), frame.pixels.end(), [&] { return static_cast<std::uint32_t>(random()); });
    return frame;
}

D3D11_TEXTURE2D_DESC FrameDesc(std::uint32_t width, std::uint32_t height) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    return desc;
}

ComPtr<ID3D11Texture2D> CreateFrameTexture(const TestDevice& d3d, const Frame& frame) {
    const D3D11_TEXTURE2D_DESC desc = FrameDesc(frame.width, frame.height);
    // The rows are packed without gaps, so the pitch is four bytes per pixel times the width.
    const D3D11_SUBRESOURCE_DATA data{frame.pixels.data(), frame.width * 4, 0};
    ComPtr<ID3D11Texture2D> texture;
    const HRESULT hr = d3d.device->CreateTexture2D(&desc, &data, texture.put());
    if (FAILED(hr)) {
        ADD_FAILURE() << "frame texture " << frame.width << " x " << frame.height << ": 0x" << std::hex << hr;
    }
    return texture;
}

ExpectedChanges ModelChanges(const Frame& previous, const Frame& current) {
    ExpectedChanges expected;
    std::uint32_t area = 0;
    // Rounds up so that a partial block counts: a width of 33 gives (33 + 31) / 32 = 2 columns.
    const std::uint32_t columns = (current.width + kBlock - 1) / kBlock;
    const std::uint32_t rows = (current.height + kBlock - 1) / kBlock;
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t top = row * kBlock;
        const std::uint32_t bottom = std::min(top + kBlock, current.height);
        // A run ends at a group's border even if the next block changed too: changed columns 30 to
        // 33 give one rectangle from x 960 to 1024 and another from 1024 to 1088.
        for (std::uint32_t group = 0; group * 32 < columns; ++group) {
            const std::uint32_t groupEnd = std::min(group * 32 + 32, columns);
            std::uint32_t column = group * 32;
            while (column < groupEnd) {
                if (!BlockDiffers(previous, current, column, row)) {
                    ++column;
                    continue;
                }
                const std::uint32_t first = column;
                while (column < groupEnd && BlockDiffers(previous, current, column, row)) ++column;
                // Here column is one past the run's last block, so it gives the exclusive right
                // edge: a run ending with column 2 in a frame 70 wide stops at min(96, 70) = 70.
                const ChangeRect rect{first * kBlock, top, 0, std::min(column * kBlock, current.width), bottom, 0};
                expected.rects.push_back(rect);
                area += (rect.right - rect.left) * (rect.bottom - rect.top);
            }
        }
    }
    expected.ratio = static_cast<float>(area) / static_cast<float>(current.width * current.height);
    return expected;
}

}  // namespace wgc::test
