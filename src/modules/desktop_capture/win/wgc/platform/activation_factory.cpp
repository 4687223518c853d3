#include "activation_factory.h"

#include "entry_points.h"
#include "hresult_error.h"
#include "winrt_string.h"

namespace wgc {

void GetActivationFactory(const wchar_t* className, REFIID iid, void** factory) {
    const HString name(className);
    const PlatformEntryPoints& platform = Platform();
    HRESULT hr = platform.RoGetActivationFactory(name.get(), iid, factory);
    if (hr == CO_E_NOTINITIALIZED) {
        // The cookie is never given back: the apartment must outlive every object
        // activated here, and the process's MTA usage ends with the process.
        CO_MTA_USAGE_COOKIE cookie{};
        ThrowIfFailed(platform.CoIncrementMTAUsage(&cookie));
        hr = platform.RoGetActivationFactory(name.get(), iid, factory);
    }
    ThrowIfFailed(hr);
    if (!*factory) throw HResultError(E_POINTER);
}

}  // namespace wgc
