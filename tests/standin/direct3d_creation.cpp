// DXGI factory and Direct3D 11 device creation, forwarded to the system's own.
#include "control_state.h"
#include "standin_platform.h"

#include "com_ptr.h"

#include <string>

namespace wgc::standin {

HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** factory) {
    Call call(Step::CreateDXGIFactory1);
    if (!factory) return call.Return(E_POINTER);
    *factory = nullptr;
    // A forced outcome is applied after the output is cleared, so the caller sees a null pointer
    // with it.
    if (call.Fails()) return call.Return(call.Failure());
    if (call.WithoutObject()) return call.Return(S_OK);
    // The leading colons choose the system's function; without them this one would call itself.
    return call.Return(::CreateDXGIFactory1(riid, factory));
}

HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                 const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                 ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                 ID3D11DeviceContext** immediateContext) {
    std::string args = "driverType=" + std::to_string(driverType) + " flags=" + Hex(flags) + " levels=";
    // The null test covers a count given without an array. Levels 11_1 and 11_0 are written as
    // "levels=0xb100,0xb000".
    for (UINT i = 0; i < featureLevelCount && featureLevels; ++i) {
        args += (i ? "," : "") + Hex(static_cast<std::uintptr_t>(featureLevels[i]));
    }
    // Built after the arguments, because constructing it writes the journal entry.
    Call call(Step::D3D11CreateDevice, std::move(args));
    if (device) *device = nullptr;
    if (immediateContext) *immediateContext = nullptr;
    if (call.Fails()) return call.Return(call.Failure());
    if (call.WithoutObject()) return call.Return(S_OK);
    const DeviceWrapper wrapper = CurrentDeviceWrapper();
    if (!wrapper) {
        return call.Return(::D3D11CreateDevice(adapter, driverType, software, flags, featureLevels,
                                               featureLevelCount, sdkVersion, device, featureLevel, immediateContext));
    }
    ComPtr<ID3D11Device> realDevice;
    // No context is requested here, since the wrapper is the one to supply the context along with
    // the device it hands out.
    HRESULT hr = ::D3D11CreateDevice(adapter, driverType, software, flags, featureLevels, featureLevelCount,
                                     sdkVersion, realDevice.put(), featureLevel, nullptr);
    if (SUCCEEDED(hr)) {
        ID3D11DeviceContext* unusedContext = nullptr;
        // The wrapper is given a place for the context even when the caller wants none; whatever
        // lands in the substitute is released below, or it would leak.
        hr = wrapper(realDevice.get(), device, immediateContext ? immediateContext : &unusedContext);
        if (unusedContext) unusedContext->Release();
    }
    return call.Return(hr);
}

}  // namespace wgc::standin
