/*
 * Puts a forwarding device in front of a real one: the hardware variant creates the real device,
 * and CreateForwardingDevice then fetches its immediate context and builds the wrapper around
 * both. Once `device` is known to be non-null, the outputs are nulled before any step that can
 * fail, so a failed call leaves null in them.
 */
#include "forwarding_d3d11.h"

#include "com_ptr.h"
#include "forwarding_device.h"

#include <new>
#include <utility>

namespace wgc::test {

HRESULT CreateForwardingDevice(
    ID3D11Device* realDevice, std::shared_ptr<D3D11Faults> faults, ID3D11Device** device,
    ID3D11DeviceContext** context) {
    if (!device) return E_POINTER;
    *device = nullptr;
    if (context) *context = nullptr;
    if (!realDevice || !faults) return E_INVALIDARG;
    ComPtr<ID3D11DeviceContext> realContext;
    realDevice->GetImmediateContext(realContext.put());
    if (!realContext) return E_UNEXPECTED;
    auto* wrapper = new (std::nothrow)
        ForwardingDevice(ComPtr<ID3D11Device>::Borrow(realDevice), std::move(realContext), std::move(faults));
    if (!wrapper) return E_OUTOFMEMORY;
    // The wrapper is born with one reference, which goes to `*device` without an AddRef; only the
    // context needs a new one.
    if (context) *context = wrapper->NewContextReference();
    *device = wrapper;
    return S_OK;
}

HRESULT CreateHardwareForwardingDevice(
    std::shared_ptr<D3D11Faults> faults, ID3D11Device** device, ID3D11DeviceContext** context,
    std::initializer_list<D3D_FEATURE_LEVEL> levels) {
    if (!device) return E_POINTER;
    *device = nullptr;
    if (context) *context = nullptr;
    ComPtr<ID3D11Device> realDevice;
    const HRESULT created = D3D11CreateDevice(
        nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels.begin(),
        static_cast<UINT>(levels.size()), D3D11_SDK_VERSION, realDevice.put(), nullptr, nullptr);
    if (FAILED(created)) return created;
    return CreateForwardingDevice(realDevice.get(), std::move(faults), device, context);
}

}  // namespace wgc::test
