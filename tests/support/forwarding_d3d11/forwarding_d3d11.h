#pragma once

#include "d3d11_faults.h"

#include <d3d11.h>

#include <initializer_list>
#include <memory>

namespace wgc::test {

// Wraps a real device and its immediate context in forwarding objects that share
// `faults`. The wrappers hold one reference each to the real device and context;
// `device` and `context` (which may be null) receive one reference each, as from
// D3D11CreateDevice. The wrapper device's GetImmediateContext answers the wrapper
// context, whose GetDevice answers the wrapper device. Objects created through the
// wrapper are the real ones: pass them to Direct3D as they are, and mind that their
// GetDevice answers the real device.
HRESULT CreateForwardingDevice(
    ID3D11Device* realDevice, std::shared_ptr<D3D11Faults> faults, ID3D11Device** device,
    ID3D11DeviceContext** context);

// As CreateForwardingDevice over a new hardware device of adapter 0 with BGRA
// support and the first of `levels` that it offers; by default the levels the
// library asks for.
HRESULT CreateHardwareForwardingDevice(
    std::shared_ptr<D3D11Faults> faults, ID3D11Device** device, ID3D11DeviceContext** context,
    std::initializer_list<D3D_FEATURE_LEVEL> levels = {
        D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0});

}  // namespace wgc::test
