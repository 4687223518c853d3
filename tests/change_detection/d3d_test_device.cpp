/*
 * Makes the Direct3D 11 device the change detection tests run on and copies GPU buffers and
 * textures back to the CPU for them. Both readers take the same path: describe a staging resource,
 * copy into it on the immediate context, map it, copy the bytes out and unmap it. A failed step is
 * recorded as a test failure and yields an empty result, so a caller has to check what it gets.
 */
#include "d3d_test_device.h"

#include <dxgi.h>
#include <gtest/gtest.h>

#include <cstring>

namespace wgc::test {

TestDevice CreateTestDevice() {
    TestDevice d3d;
    ComPtr<IDXGIFactory1> factory;
    ComPtr<IDXGIAdapter1> adapter;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), factory.put_void())) ||
        FAILED(factory->EnumAdapters1(0, adapter.put()))) {
        ADD_FAILURE() << "no adapter 0";
        return d3d;
    }
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    // An explicit adapter is accepted only together with D3D_DRIVER_TYPE_UNKNOWN; with the
    // hardware type the call fails.
    const HRESULT hr = D3D11CreateDevice(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, &level, 1,
                                         D3D11_SDK_VERSION, d3d.device.put(), nullptr, d3d.context.put());
    if (FAILED(hr)) ADD_FAILURE() << "D3D11CreateDevice: 0x" << std::hex << hr;
    return d3d;
}

const TestDevice& SharedTestDevice() {
    // Made on the first call and kept until the program ends. A failed creation is kept as well,
    // so later callers get the same null device.
    static const TestDevice d3d = CreateTestDevice();
    return d3d;
}

ULONG ReferenceCount(IUnknown* object) {
    // COM offers no query for the count; Release returns it once the extra reference is gone.
    object->AddRef();
    return object->Release();
}

std::vector<std::uint8_t> ReadBuffer(const TestDevice& d3d, ID3D11Buffer* buffer) {
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    D3D11_BUFFER_DESC stagingDesc{};
    stagingDesc.ByteWidth = desc.ByteWidth;
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Buffer> staging;
    if (FAILED(d3d.device->CreateBuffer(&stagingDesc, nullptr, staging.put()))) {
        ADD_FAILURE() << "staging buffer";
        return {};
    }
    d3d.context->CopyResource(staging.get(), buffer);
    D3D11_MAPPED_SUBRESOURCE mapping{};
    // Without the do-not-wait flag, Map blocks until the GPU has finished the copy.
    if (FAILED(d3d.context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapping))) {
        ADD_FAILURE() << "map of the staging buffer";
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(mapping.pData);
    std::vector<std::uint8_t> copy(bytes, bytes + desc.ByteWidth);
    d3d.context->Unmap(staging.get(), 0);
    return copy;
}

std::vector<std::uint8_t> ReadTexture(const TestDevice& d3d, ID3D11Texture2D* texture) {
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    const std::uint32_t bytesPerTexel = desc.Format == DXGI_FORMAT_R8_UINT ? 1 : 4;
    desc.MipLevels = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ComPtr<ID3D11Texture2D> staging;
    if (FAILED(d3d.device->CreateTexture2D(&desc, nullptr, staging.put()))) {
        ADD_FAILURE() << "staging texture";
        return {};
    }
    // CopyResource would need equal mip counts; the staging texture has one level whatever the
    // source has.
    d3d.context->CopySubresourceRegion(staging.get(), 0, 0, 0, 0, texture, 0, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapping{};
    if (FAILED(d3d.context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapping))) {
        ADD_FAILURE() << "map of the staging texture";
        return {};
    }
    const std::size_t rowBytes = std::size_t{desc.Width} * bytesPerTexel;
    std::vector<std::uint8_t> copy(rowBytes * desc.Height);
    for (std::uint32_t y = 0; y < desc.Height; ++y) {
        // RowPitch may be larger than rowBytes, so rows are copied one at a time.
        std::memcpy(copy.data() + y * rowBytes, static_cast<const std::uint8_t*>(mapping.pData) + y * mapping.RowPitch,
                    rowBytes);
    }
    d3d.context->Unmap(staging.get(), 0);
    return copy;
}

}  // namespace wgc::test
