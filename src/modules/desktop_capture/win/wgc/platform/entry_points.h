#pragma once

#include "winrt_abi.h"

#include <d3d11.h>
#include <dxgi.h>

namespace wgc {

// The platform functions that do not exist on every system the library loads on,
// and the device creation that goes with them. They are resolved at run time,
// never imported, so the DLL still loads where they are missing; an entry that
// could not be resolved answers with an error instead.
struct PlatformEntryPoints {
    HRESULT(WINAPI* RoGetActivationFactory)(HSTRING activatableClassId, REFIID iid, void** factory);
    HRESULT(WINAPI* CoIncrementMTAUsage)(CO_MTA_USAGE_COOKIE* cookie);
    HRESULT(WINAPI* WindowsCreateString)(const WCHAR* sourceString, UINT32 length, HSTRING* string);
    HRESULT(WINAPI* WindowsDeleteString)(HSTRING string);
    HRESULT(WINAPI* CreateDispatcherQueueController)(abi::DispatcherQueueOptions options,
                                                     abi::IDispatcherQueueController** controller);
    HRESULT(WINAPI* CreateDirect3D11DeviceFromDXGIDevice)(IDXGIDevice* dxgiDevice, IInspectable** graphicsDevice);
    HRESULT(WINAPI* CreateDXGIFactory1)(REFIID riid, void** factory);
    HRESULT(WINAPI* D3D11CreateDevice)(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software,
                                       UINT flags, const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount,
                                       UINT sdkVersion, ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                       ID3D11DeviceContext** immediateContext);
};

// The table of this build of the library. The product build fills it from the
// system's own DLLs; another build may fill it from elsewhere.
const PlatformEntryPoints& Platform() noexcept;

}  // namespace wgc
