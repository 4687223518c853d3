#include "entry_points.h"
#include "standin_platform.h"

namespace wgc {

// This build of the library runs on the stand-in: every entry comes from wgc_standin.dll.
const PlatformEntryPoints& Platform() noexcept {
    static const PlatformEntryPoints table{
        &standin::RoGetActivationFactory,
        &standin::CoIncrementMTAUsage,
        &standin::WindowsCreateString,
        &standin::WindowsDeleteString,
        &standin::CreateDispatcherQueueController,
        &standin::CreateDirect3D11DeviceFromDXGIDevice,
        &standin::CreateDXGIFactory1,
        &standin::D3D11CreateDevice,
    };
    return table;
}

}  // namespace wgc
