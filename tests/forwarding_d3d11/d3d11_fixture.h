#pragma once

#include "com_ptr.h"
#include "forwarding_d3d11.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace wgc::test {

// Pixels that differ in every row and column, so that a shifted or cut row shows.
std::vector<std::uint32_t> PixelPattern(UINT width, UINT height, std::uint32_t seed = 0);

// The rows of a mapping, each `width` pixels, without what lies between them.
std::vector<std::uint32_t> MappedPixels(const D3D11_MAPPED_SUBRESOURCE& mapped, UINT width, UINT height);

// A forwarding device over Wine's hardware device and the faults it shares with its context.
class ForwardingD3D11 : public ::testing::Test {
protected:
    void SetUp() override;

    ComPtr<ID3D11Texture2D> Texture(
        UINT width, UINT height, D3D11_USAGE usage, UINT cpuAccess, UINT bindFlags,
        const std::vector<std::uint32_t>* pixels = nullptr);
    ComPtr<ID3D11Buffer> Buffer(
        UINT byteWidth, D3D11_USAGE usage, UINT cpuAccess, UINT bindFlags, const void* bytes = nullptr);

    std::shared_ptr<D3D11Faults> faults = std::make_shared<D3D11Faults>();
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
};

}  // namespace wgc::test
