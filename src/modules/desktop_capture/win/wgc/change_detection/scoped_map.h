#pragma once

#include <d3d11.h>

namespace wgc {

// Maps subresource 0 of a resource on construction and unmaps it on destruction,
// only when the map succeeded, so every way out of a scope unmaps exactly once.
class ScopedMap {
public:
    ScopedMap(ID3D11DeviceContext* context, ID3D11Resource* resource, D3D11_MAP mapType) noexcept
        : context_(context), resource_(resource) {
        result_ = context->Map(resource, 0, mapType, 0, &mapping_);
    }
    ~ScopedMap() {
        if (succeeded()) context_->Unmap(resource_, 0);
    }
    ScopedMap(const ScopedMap&) = delete;
    ScopedMap& operator=(const ScopedMap&) = delete;

    bool succeeded() const noexcept { return SUCCEEDED(result_); }
    const D3D11_MAPPED_SUBRESOURCE& mapping() const noexcept { return mapping_; }

private:
    ID3D11DeviceContext* context_;
    ID3D11Resource* resource_;
    D3D11_MAPPED_SUBRESOURCE mapping_{};
    HRESULT result_ = E_FAIL;
};

}  // namespace wgc
