/*
 * Gives the forwarding tests a device and context tied to one shared faults object, with helpers
 * that create resources and compare pixels. SetUp has to succeed before Texture or Buffer is
 * called, since both create through the forwarding device and are therefore counted like the
 * test's own calls. A failed creation is recorded but does not end the test.
 */
#include "d3d11_fixture.h"

#include <cstring>

namespace wgc::test {

std::vector<std::uint32_t> PixelPattern(UINT width, UINT height, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);
    for (UINT y = 0; y < height; ++y) {
        // Seed 1, row 2, column 3 gives 0xFF010203. The fields stay apart only while seed, row and
        // column are each below 256.
        for (UINT x = 0; x < width; ++x) pixels[y * width + x] = 0xFF000000u | (seed << 16) | (y << 8) | x;
    }
    return pixels;
}

std::vector<std::uint32_t> MappedPixels(const D3D11_MAPPED_SUBRESOURCE& mapped, UINT width, UINT height) {
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);
    for (UINT y = 0; y < height; ++y) {
        // The source advances by RowPitch, which may exceed the pixels' own bytes, while the
        // destination stays packed.
        std::memcpy(&pixels[y * width], static_cast<const std::byte*>(mapped.pData) + y * mapped.RowPitch, width * 4);
    }
    return pixels;
}

// A fatal failure here makes GoogleTest skip the test body, so no test runs with a null device.
void ForwardingD3D11::SetUp() { ASSERT_EQ(CreateHardwareForwardingDevice(faults, device.put(), context.put()), S_OK); }

ComPtr<ID3D11Texture2D> ForwardingD3D11::Texture(
    UINT width, UINT height, D3D11_USAGE usage, UINT cpuAccess, UINT bindFlags,
    const std::vector<std::uint32_t>* pixels) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = usage;
    desc.BindFlags = bindFlags;
    desc.CPUAccessFlags = cpuAccess;
    const D3D11_SUBRESOURCE_DATA data{pixels ? pixels->data() : nullptr, width * 4, 0};
    ComPtr<ID3D11Texture2D> texture;
    EXPECT_EQ(device->CreateTexture2D(&desc, pixels ? &data : nullptr, texture.put()), S_OK);
    return texture;
}

ComPtr<ID3D11Buffer> ForwardingD3D11::Buffer(
    UINT byteWidth, D3D11_USAGE usage, UINT cpuAccess, UINT bindFlags, const void* bytes) {
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = byteWidth;
    desc.Usage = usage;
    desc.BindFlags = bindFlags;
    desc.CPUAccessFlags = cpuAccess;
    const D3D11_SUBRESOURCE_DATA data{bytes, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    EXPECT_EQ(device->CreateBuffer(&desc, bytes ? &data : nullptr, buffer.put()), S_OK);
    return buffer;
}

}  // namespace wgc::test
