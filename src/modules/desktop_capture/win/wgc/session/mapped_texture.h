#pragma once

#include "com_ptr.h"

#include <d3d11.h>

#include <cstdint>
#include <utility>

namespace wgc {

// Subresource 0 of a texture, mapped for reading; unmapped when the object goes,
// whichever way that happens, or earlier through Unmap().
class MappedTexture {
public:
    MappedTexture() noexcept = default;
    MappedTexture(ID3D11DeviceContext* context, ComPtr<ID3D11Texture2D> texture,
                  const D3D11_MAPPED_SUBRESOURCE& mapping) noexcept
        : context_(context), texture_(std::move(texture)), mapping_(mapping) {}
    MappedTexture(MappedTexture&& other) noexcept
        : context_(std::exchange(other.context_, nullptr)), texture_(std::move(other.texture_)),
          mapping_(other.mapping_) {}
    MappedTexture& operator=(MappedTexture&& other) noexcept {
        if (this != &other) {
            Unmap();
            context_ = std::exchange(other.context_, nullptr);
            texture_ = std::move(other.texture_);
            mapping_ = other.mapping_;
        }
        return *this;
    }
    ~MappedTexture() { Unmap(); }

    explicit operator bool() const noexcept { return context_ != nullptr; }
    const std::uint8_t* data() const noexcept { return static_cast<const std::uint8_t*>(mapping_.pData); }
    UINT rowPitch() const noexcept { return mapping_.RowPitch; }

    void Unmap() noexcept {
        if (ID3D11DeviceContext* context = std::exchange(context_, nullptr)) context->Unmap(texture_.get(), 0);
        texture_.reset();
    }

private:
    ID3D11DeviceContext* context_ = nullptr;
    ComPtr<ID3D11Texture2D> texture_;
    D3D11_MAPPED_SUBRESOURCE mapping_{};
};

// Maps subresource 0 of texture for reading, waiting for the GPU. Returns the
// HRESULT; on success mapped holds the mapping.
inline HRESULT MapForReading(ID3D11DeviceContext* context, ID3D11Texture2D* texture, MappedTexture& mapped) {
    D3D11_MAPPED_SUBRESOURCE mapping{};
    const HRESULT hr = context->Map(texture, 0, D3D11_MAP_READ, 0, &mapping);
    if (SUCCEEDED(hr)) mapped = MappedTexture(context, ComPtr<ID3D11Texture2D>::Borrow(texture), mapping);
    return hr;
}

// A CPU-readable texture of the same size and format as a frame texture.
inline D3D11_TEXTURE2D_DESC StagingDescriptionOf(D3D11_TEXTURE2D_DESC description) noexcept {
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    description.MiscFlags = 0;
    return description;
}

}  // namespace wgc
