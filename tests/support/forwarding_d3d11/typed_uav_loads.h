#pragma once

#include <d3d11.h>

#include <atomic>
#include <optional>

namespace wgc::test {

// What a forwarding device reports about typed UAV loads, and how it holds a caller
// to that report. Direct3D 11 guarantees ld_uav_typed only on R32_FLOAT, R32_UINT and
// R32_SINT views; on any other format it is undefined unless the device reports
// D3D11_FORMAT_SUPPORT2_UAV_TYPED_LOAD for it. A dispatch whose shader loads from a
// view of a format without that report reads 0 there (the view is cleared first,
// which is one of the things an undefined load may give) and is counted. Safe to use
// from any thread.
class TypedUavLoads {
public:
    // For every format but the three guaranteed ones.
    enum class Report {
        RealDevice,    // the real device's answers
        Supported,     // D3D11_FEATURE_FORMAT_SUPPORT2 with UAV_TYPED_LOAD; TypedUAVLoadAdditionalFormats TRUE
        NotSupported,  // both answered, without it
        QueryFails,    // both queries fail with E_INVALIDARG
    };
    void SetReport(Report report) noexcept { report_ = report; }

    // The device's answer to a query about typed UAV loads (D3D11_FEATURE_FORMAT_SUPPORT2
    // and D3D11_FEATURE_D3D11_OPTIONS2); none for the queries it forwards unchanged.
    std::optional<HRESULT> Answer(ID3D11Device* real, D3D11_FEATURE feature, void* data, UINT size) const noexcept;

    // Marks a new compute shader with the UAV registers its typed loads read.
    void NoteShader(ID3D11ComputeShader* shader, const void* bytecode, SIZE_T length) const noexcept;

    // Before a dispatch on `real`: the bound compute shader's typed loads from views
    // of a format without reported support read 0.
    void HoldDispatchToReport(ID3D11DeviceContext* real) noexcept;

    // Dispatches that loaded from a view of a format the device reports no typed load for.
    unsigned UndefinedLoadDispatches() const noexcept { return undefinedLoadDispatches_.load(); }

private:
    bool Loadable(ID3D11Device* real, DXGI_FORMAT format) const noexcept;

    std::atomic<Report> report_{Report::RealDevice};
    std::atomic<unsigned> undefinedLoadDispatches_{0};
};

}  // namespace wgc::test
