#pragma once

#include <d3d11.h>

#include <cstddef>
#include <mutex>
#include <vector>

namespace wgc::test {

// The open maps of one context that hand out a copy of the real rows placed further
// apart than Direct3D placed them, as a driver with a wider row pitch would.
class PaddedMappings {
public:
    // Replaces `mapped`, the successful real mapping of the subresource, with the copy.
    // E_OUTOFMEMORY when the copy cannot be made; the caller then unmaps the resource.
    HRESULT Open(
        ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT rowPadding,
        D3D11_MAPPED_SUBRESOURCE& mapped) noexcept;
    // To be called before the real Unmap: a map that allowed writing gets the copy's
    // rows written back into the real mapping; a map for reading drops them.
    void Close(ID3D11Resource* resource, UINT subresource) noexcept;

private:
    struct Layout {
        UINT rowBytes;
        UINT rows;
        UINT slices;
    };
    struct OpenMapping {
        ID3D11Resource* resource;
        UINT subresource;
        D3D11_MAP type;
        Layout layout;
        D3D11_MAPPED_SUBRESOURCE real;
        D3D11_MAPPED_SUBRESOURCE padded;
        std::vector<std::byte> copy;
    };

    static Layout LayoutOf(ID3D11Resource* resource, UINT subresource, const D3D11_MAPPED_SUBRESOURCE& real) noexcept;

    std::mutex mutex_;
    std::vector<OpenMapping> open_;
};

}  // namespace wgc::test
