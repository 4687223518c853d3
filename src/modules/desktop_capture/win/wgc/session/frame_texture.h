#pragma once

#include "com_ptr.h"
#include "winrt_abi.h"

#include <d3d11.h>

namespace wgc {

// The Direct3D 11 texture behind a capture surface. Throws HResultError on failure.
ComPtr<ID3D11Texture2D> GetTextureFromSurface(abi::IDirect3DSurface* surface);

}  // namespace wgc
