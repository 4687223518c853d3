/*
 * Answers the feature queries about typed UAV loads from a chosen report, and makes dispatches
 * follow that same report. `NoteShader` stores a register mask on the shader itself as private
 * data, and `HoldDispatchToReport` reads it back from whichever shader is bound, so no table of
 * shaders is kept. `Answer` and `Loadable` must agree on each format, because callers are held to
 * what they were told.
 */
#include "typed_uav_loads.h"

#include "com_ptr.h"
#include "typed_uav_load_slots.h"

#include <cstdint>

namespace wgc::test {
namespace {

// {3c0f5a8e-6b1d-4f7a-9e22-5d8c41b7a903}
constexpr GUID kTypedUavLoadSlotsGuid = {0x3c0f5a8e, 0x6b1d, 0x4f7a, {0x9e, 0x22, 0x5d, 0x8c, 0x41, 0xb7, 0xa9, 0x03}};

bool Guaranteed(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_R32_FLOAT || format == DXGI_FORMAT_R32_UINT || format == DXGI_FORMAT_R32_SINT;
}

}  // namespace

std::optional<HRESULT> TypedUavLoads::Answer(
    ID3D11Device* real, D3D11_FEATURE feature, void* data, UINT size) const noexcept {
    // The report is read once, so a `SetReport` from another thread cannot change it halfway
    // through an answer.
    const Report report = report_.load();
    if (report == Report::RealDevice) return std::nullopt;
    if (feature == D3D11_FEATURE_FORMAT_SUPPORT2 && data && size == sizeof(D3D11_FEATURE_DATA_FORMAT_SUPPORT2)) {
        if (report == Report::QueryFails) return E_INVALIDARG;
        auto& support = *static_cast<D3D11_FEATURE_DATA_FORMAT_SUPPORT2*>(data);
        // The real query fills in the other support bits, and the code below changes just the
        // typed load bit. If it fails, the output starts from 0, but `InFormat` is the caller's
        // input and must survive for the next test.
        if (FAILED(real->CheckFeatureSupport(feature, data, size))) support.OutFormatSupport2 = 0;
        if (report == Report::Supported || Guaranteed(support.InFormat)) {
            support.OutFormatSupport2 |= D3D11_FORMAT_SUPPORT2_UAV_TYPED_LOAD;
        } else {
            support.OutFormatSupport2 &= ~static_cast<UINT>(D3D11_FORMAT_SUPPORT2_UAV_TYPED_LOAD);
        }
        return S_OK;
    }
    if (feature == D3D11_FEATURE_D3D11_OPTIONS2 && data && size == sizeof(D3D11_FEATURE_DATA_D3D11_OPTIONS2)) {
        if (report == Report::QueryFails) return E_INVALIDARG;
        auto& options = *static_cast<D3D11_FEATURE_DATA_D3D11_OPTIONS2*>(data);
        if (FAILED(real->CheckFeatureSupport(feature, data, size))) options = {};
        // The three guaranteed formats do not count as additional ones, so this stays false for
        // NotSupported although they can still be loaded.
        options.TypedUAVLoadAdditionalFormats = report == Report::Supported;
        return S_OK;
    }
    return std::nullopt;
}

void TypedUavLoads::NoteShader(ID3D11ComputeShader* shader, const void* bytecode, SIZE_T length) const noexcept {
    std::uint64_t slots = ~std::uint64_t{0};
    try {
        slots = TypedUavLoadSlots(bytecode, length);
    } catch (...) {
        // Without the walk every register counts as loaded.
    }
    // A mask of 0 is not stored. At dispatch, such a shader looks like one that was never noted,
    // and the check ends early.
    if (slots != 0) shader->SetPrivateData(kTypedUavLoadSlotsGuid, sizeof(slots), &slots);
}

void TypedUavLoads::HoldDispatchToReport(ID3D11DeviceContext* real) noexcept {
    ComPtr<ID3D11ComputeShader> shader;
    real->CSGetShader(shader.put(), nullptr, nullptr);
    if (!shader) return;
    std::uint64_t slots = 0;
    UINT size = sizeof(slots);
    // `size` goes in as the buffer's capacity and comes back as the stored size. Missing data
    // means there are no typed loads to check.
    if (FAILED(shader->GetPrivateData(kTypedUavLoadSlotsGuid, &size, &slots)) || size != sizeof(slots)) return;
    ComPtr<ID3D11Device> device;
    real->GetDevice(device.put());
    bool undefined = false;
    for (UINT slot = 0; slot < D3D11_1_UAV_SLOT_COUNT; ++slot) {
        if (((slots >> slot) & 1) == 0) continue;
        ComPtr<ID3D11UnorderedAccessView> view;
        real->CSGetUnorderedAccessViews(slot, 1, view.put());
        if (!view) continue;
        D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
        view->GetDesc(&desc);
        // Structured and raw views have no format, and typed loads do not apply to them.
        if (desc.Format == DXGI_FORMAT_UNKNOWN || Loadable(device.get(), desc.Format)) continue;
        // Zero bits read as 0 in integer and float formats alike, so the integer clear serves for
        // them all. It runs on the real context before the dispatch and overwrites what the view
        // held.
        const UINT zero[4] = {};
        real->ClearUnorderedAccessViewUint(view.get(), zero);
        undefined = true;
    }
    // The count is per dispatch, not per view: two unsupported views in one dispatch add 1.
    if (undefined) ++undefinedLoadDispatches_;
}

bool TypedUavLoads::Loadable(ID3D11Device* real, DXGI_FORMAT format) const noexcept {
    // This comes before the report, so an R32_FLOAT view stays loadable even under NotSupported or
    // QueryFails, where other formats are refused.
    if (Guaranteed(format)) return true;
    switch (report_.load()) {
        case Report::Supported:
            return true;
        case Report::NotSupported:
        case Report::QueryFails:
            return false;
        case Report::RealDevice:
            break;
    }
    // Reached only under RealDevice. A missing device or a failed query counts as no support.
    D3D11_FEATURE_DATA_FORMAT_SUPPORT2 support{format, 0};
    return real && SUCCEEDED(real->CheckFeatureSupport(D3D11_FEATURE_FORMAT_SUPPORT2, &support, sizeof(support))) &&
           (support.OutFormatSupport2 & D3D11_FORMAT_SUPPORT2_UAV_TYPED_LOAD) != 0;
}

}  // namespace wgc::test
