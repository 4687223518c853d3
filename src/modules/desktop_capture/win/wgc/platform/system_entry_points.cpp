#include "entry_points.h"
#include "missing_entry_point.h"

namespace wgc {
namespace {

// Only System32 is searched: a DLL of the same name next to the host must never be picked up.
HMODULE LoadSystemLibrary(const wchar_t* name) noexcept {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

PlatformEntryPoints ResolveSystemEntryPoints() noexcept {
    PlatformEntryPoints table{};
    HMODULE combase = LoadSystemLibrary(L"combase.dll");
    HMODULE ole32 = LoadSystemLibrary(L"ole32.dll");
    HMODULE coreMessaging = LoadSystemLibrary(L"CoreMessaging.dll");
    HMODULE d3d11 = LoadSystemLibrary(L"d3d11.dll");
    HMODULE dxgi = LoadSystemLibrary(L"dxgi.dll");

    ResolveEntryPoint(combase, "RoGetActivationFactory", table.RoGetActivationFactory);
    ResolveEntryPoint(ole32, "CoIncrementMTAUsage", table.CoIncrementMTAUsage);
    ResolveEntryPoint(combase, "WindowsCreateString", table.WindowsCreateString);
    ResolveEntryPoint(combase, "WindowsDeleteString", table.WindowsDeleteString);
    ResolveEntryPoint(coreMessaging, "CreateDispatcherQueueController", table.CreateDispatcherQueueController);
    ResolveEntryPoint(d3d11, "CreateDirect3D11DeviceFromDXGIDevice", table.CreateDirect3D11DeviceFromDXGIDevice);
    ResolveEntryPoint(dxgi, "CreateDXGIFactory1", table.CreateDXGIFactory1);
    ResolveEntryPoint(d3d11, "D3D11CreateDevice", table.D3D11CreateDevice);
    return table;
}

}  // namespace

// The modules stay loaded for the life of the process: the table points into them.
const PlatformEntryPoints& Platform() noexcept {
    static const PlatformEntryPoints table = ResolveSystemEntryPoints();
    return table;
}

}  // namespace wgc
