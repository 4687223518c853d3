/*
 * Hands the user of a mapped Direct3D resource a copy whose rows lie further apart than in the
 * real mapping. Open measures the subresource, copies its rows into a buffer of its own and
 * records both mappings. Close looks the record up by resource and subresource, writes the rows
 * back unless the map was read-only, and drops it. Both touch the real mapped memory, so Open has
 * to follow the real Map and Close has to precede the real Unmap. One mutex guards the list of
 * records.
 */
#include "padded_mappings.h"

#include "com_ptr.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace wgc::test {
namespace {

// Padding bytes that no Direct3D resource produced, so that a reader who takes them
// for pixels shows up in its result.
constexpr std::byte kPaddingByte{0xCD};

// Each mip level halves the extent, rounding down, but never below one: an extent of 5 gives 2 at
// mip 1 and 1 at mip 3, where the shift alone would give 0.
UINT MipExtent(UINT extent, UINT mip) {
    return std::max(extent >> mip, 1u);
}

std::byte* RowOf(const D3D11_MAPPED_SUBRESOURCE& mapping, UINT slice, UINT row) {
    return static_cast<std::byte*>(mapping.pData) + std::size_t{slice} * mapping.DepthPitch +
           std::size_t{row} * mapping.RowPitch;
}

}  // namespace

// Rows of block-compressed formats are not told apart from pixel rows: the library
// maps only uncompressed textures and buffers.
PaddedMappings::Layout PaddedMappings::LayoutOf(
    ID3D11Resource* resource, UINT subresource, const D3D11_MAPPED_SUBRESOURCE& real) noexcept {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        ComPtr<ID3D11Texture2D> texture;
        D3D11_TEXTURE2D_DESC desc{};
        if (SUCCEEDED(resource->QueryInterface(__uuidof(ID3D11Texture2D), texture.put_void()))) texture->GetDesc(&desc);
        // Subresources count the mips of one array slice before the next slice, so with 4 mips
        // subresource 6 is mip 2 of slice 1. MipLevels stays 0 if the query failed, and the test
        // avoids dividing by it.
        const UINT mip = desc.MipLevels ? subresource % desc.MipLevels : 0;
        return {real.RowPitch, MipExtent(desc.Height, mip), 1};
    }
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        ComPtr<ID3D11Texture3D> texture;
        D3D11_TEXTURE3D_DESC desc{};
        if (SUCCEEDED(resource->QueryInterface(__uuidof(ID3D11Texture3D), texture.put_void()))) texture->GetDesc(&desc);
        const UINT mip = desc.MipLevels ? subresource % desc.MipLevels : 0;
        return {real.RowPitch, MipExtent(desc.Height, mip), MipExtent(desc.Depth, mip)};
    }
    // Everything else, buffers included, is treated as a single row of RowPitch bytes.
    return {real.RowPitch, 1, 1};
}

HRESULT PaddedMappings::Open(
    ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT rowPadding,
    D3D11_MAPPED_SUBRESOURCE& mapped) noexcept {
    try {
        const Layout layout = LayoutOf(resource, subresource, mapped);
        OpenMapping mapping{resource, subresource, type, layout, mapped, {}, {}};
        mapping.padded.RowPitch = layout.rowBytes + rowPadding;
        // With 256 row bytes, 64 of padding and 10 rows, the row pitch is 320 and the depth pitch
        // 3200.
        mapping.padded.DepthPitch = mapping.padded.RowPitch * layout.rows;
        mapping.copy.assign(std::size_t{mapping.padded.DepthPitch} * layout.slices, kPaddingByte);
        mapping.padded.pData = mapping.copy.data();
        for (UINT slice = 0; slice < layout.slices; ++slice) {
            for (UINT row = 0; row < layout.rows; ++row) {
                std::memcpy(RowOf(mapping.padded, slice, row), RowOf(mapping.real, slice, row), layout.rowBytes);
            }
        }
        std::lock_guard lock(mutex_);
        // Moving a vector keeps its heap block, so padded.pData still points at the copy after
        // this move and when open_ grows later.
        open_.push_back(std::move(mapping));
        mapped = open_.back().padded;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

void PaddedMappings::Close(ID3D11Resource* resource, UINT subresource) noexcept {
    std::lock_guard lock(mutex_);
    const auto mapping = std::find_if(open_.begin(), open_.end(), [&](const OpenMapping& open) {
        return open.resource == resource && open.subresource == subresource;
    });
    if (mapping == open_.end()) return;
    // Only rowBytes of each row go back, so whatever was written into the added padding never
    // reaches the real mapping.
    if (mapping->type != D3D11_MAP_READ) {
        for (UINT slice = 0; slice < mapping->layout.slices; ++slice) {
            for (UINT row = 0; row < mapping->layout.rows; ++row) {
                std::memcpy(
                    RowOf(mapping->real, slice, row), RowOf(mapping->padded, slice, row), mapping->layout.rowBytes);
            }
        }
    }
    open_.erase(mapping);
}

}  // namespace wgc::test
