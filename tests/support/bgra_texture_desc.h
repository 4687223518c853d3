#pragma once

#include <d3d11.h>

namespace wgc::test {

// A one-level B8G8R8A8 texture of the given size, as frames and their copies are made.
inline D3D11_TEXTURE2D_DESC BgraTextureDesc(UINT width, UINT height, D3D11_USAGE usage = D3D11_USAGE_DEFAULT,
                                            UINT bindFlags = D3D11_BIND_SHADER_RESOURCE, UINT cpuAccess = 0) {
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
    return desc;
}

}  // namespace wgc::test
