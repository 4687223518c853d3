// Activation of the stand-in's classes, and the process's multithreaded apartment.
#include "activation_factories.h"
#include "control_state.h"
#include "standin_platform.h"
#include "winrt_strings.h"

#include <objbase.h>

#include <string_view>

namespace wgc::standin {
namespace {

struct ActivatableClass {
    std::wstring_view name;
    Step step;
    ComPtr<IInspectable> (*make)();
};

const ActivatableClass kClasses[] = {
    {L"Windows.Foundation.Metadata.ApiInformation", Step::ActivateApiInformation, &MakeApiInformationStatics},
    {L"Windows.Graphics.Capture.GraphicsCaptureItem", Step::ActivateGraphicsCaptureItem, &MakeCaptureItemFactory},
    {L"Windows.Graphics.Capture.Direct3D11CaptureFramePool", Step::ActivateFramePool, &MakeFramePoolStatics},
};

// Wine's own activation does not insist on an apartment; Windows does, and the library
// relies on it to learn that a host thread has none.
bool ThreadHasApartment() noexcept {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

}  // namespace

HRESULT WINAPI RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory) {
    const std::wstring_view name = StringText(activatableClassId);
    const ActivatableClass* found = nullptr;
    for (const ActivatableClass& candidate : kClasses) {
        if (candidate.name == name) found = &candidate;
    }
    if (!found) return REGDB_E_CLASSNOTREG;
    Call call(found->step, Utf8(name.data(), name.size()));
    if (!factory) return call.Return(E_POINTER);
    *factory = nullptr;
    if (call.Fails()) return call.Return(call.Failure());
    if (!ThreadHasApartment()) return call.Return(CO_E_NOTINITIALIZED);
    if (call.WithoutObject()) return call.Return(S_OK);
    try {
        ComPtr<IInspectable> made = found->make();
        return call.Return(made->QueryInterface(iid, factory));
    } catch (...) {
        return call.Return(E_OUTOFMEMORY);
    }
}

// The import library has no stdcall symbol for it, so it is looked up like the library does.
HRESULT WINAPI CoIncrementMTAUsage(CO_MTA_USAGE_COOKIE* cookie) {
    Call call(Step::CoIncrementMTAUsage);
    if (call.Fails()) return call.Return(call.Failure());
    using Increment = HRESULT(WINAPI*)(CO_MTA_USAGE_COOKIE*);
    static const auto increment = reinterpret_cast<Increment>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32),
                                               "CoIncrementMTAUsage")));
    if (!increment) return call.Return(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    return call.Return(increment(cookie));
}

}  // namespace wgc::standin
