#pragma once

#include "com_ptr.h"
#include "winrt_abi.h"

#include <d3d11.h>

namespace wgc::standin {

// The Direct3D 11 device behind a Windows Runtime device, or nullptr when it has none.
ComPtr<ID3D11Device> Direct3D11DeviceOf(abi::IDirect3DDevice* device) noexcept;

}  // namespace wgc::standin
