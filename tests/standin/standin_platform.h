#pragma once

// The stand-in's versions of the run-time-resolved platform functions, one for each
// entry of the library's PlatformEntryPoints, with the same signatures.

#include "standin_api.h"
#include "winrt_abi.h"

#include <d3d11.h>
#include <dxgi.h>
#include <objbase.h>

namespace wgc::standin {

// Fails with CO_E_NOTINITIALIZED on a thread without an apartment; CoIncrementMTAUsage, or a queue
// created with the STA option, gives it one.
WGC_STANDIN_API HRESULT WINAPI RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory);
WGC_STANDIN_API HRESULT WINAPI CoIncrementMTAUsage(CO_MTA_USAGE_COOKIE* cookie);
WGC_STANDIN_API HRESULT WINAPI WindowsCreateString(const WCHAR* sourceString, UINT32 length, HSTRING* string);
WGC_STANDIN_API HRESULT WINAPI WindowsDeleteString(HSTRING string);
WGC_STANDIN_API HRESULT WINAPI CreateDispatcherQueueController(abi::DispatcherQueueOptions options,
                                                               abi::IDispatcherQueueController** controller);
WGC_STANDIN_API HRESULT WINAPI CreateDirect3D11DeviceFromDXGIDevice(IDXGIDevice* dxgiDevice,
                                                                    IInspectable** graphicsDevice);
WGC_STANDIN_API HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** factory);
WGC_STANDIN_API HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software,
                                                 UINT flags, const D3D_FEATURE_LEVEL* featureLevels,
                                                 UINT featureLevelCount, UINT sdkVersion, ID3D11Device** device,
                                                 D3D_FEATURE_LEVEL* featureLevel,
                                                 ID3D11DeviceContext** immediateContext);

}  // namespace wgc::standin
