#pragma once

#include "com_ptr.h"

#include <d3d11.h>

#include <cstdint>
#include <vector>

namespace wgc::test {

// A real Direct3D 11 device of feature level 11_0 on adapter 0, as a session makes it.
struct TestDevice {
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
};
TestDevice CreateTestDevice();

// One device for the whole test program, so that each test does not pay for a device of its own.
const TestDevice& SharedTestDevice();

// The references an object holds right now.
ULONG ReferenceCount(IUnknown* object);

// A CPU copy of a buffer's bytes, through a staging buffer of the same size.
std::vector<std::uint8_t> ReadBuffer(const TestDevice& d3d, ID3D11Buffer* buffer);

// A CPU copy of subresource 0 of a texture of one byte (R8_UINT) or four bytes a
// texel, rows packed without padding.
std::vector<std::uint8_t> ReadTexture(const TestDevice& d3d, ID3D11Texture2D* texture);

}  // namespace wgc::test
