#include "change_detector.h"

#include "d3d_creation.h"
#include "scoped_map.h"

#include <cstring>

namespace wgc {
namespace {

D3D11_TEXTURE2D_DESC FrameCopyDesc(const D3D11_TEXTURE2D_DESC& frameDesc) noexcept {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = frameDesc.Width;
    desc.Height = frameDesc.Height;
    desc.MipLevels = frameDesc.MipLevels;
    desc.ArraySize = frameDesc.ArraySize;
    desc.Format = frameDesc.Format;
    desc.SampleDesc = frameDesc.SampleDesc;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    return desc;
}

// The reduce pass reads the difference texture with typed UAV loads, which Direct3D 11
// guarantees only for the R32 formats; on R8_UINT they are an option of the device,
// and without it they are undefined and changes could read as none. The shaders
// declare the view's element type, not its format, so either format binds.
DXGI_FORMAT DiffTextureFormat(ID3D11Device* device) noexcept {
    D3D11_FEATURE_DATA_FORMAT_SUPPORT2 support{DXGI_FORMAT_R8_UINT, 0};
    const bool r8Loadable =
        SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_FORMAT_SUPPORT2, &support, sizeof(support))) &&
        (support.OutFormatSupport2 & D3D11_FORMAT_SUPPORT2_UAV_TYPED_LOAD) != 0;
    return r8Loadable ? DXGI_FORMAT_R8_UINT : DXGI_FORMAT_R32_UINT;
}

// Full frame size although only one texel per block carries a value.
D3D11_TEXTURE2D_DESC DiffTextureDesc(const D3D11_TEXTURE2D_DESC& frameDesc, DXGI_FORMAT format) noexcept {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = frameDesc.Width;
    desc.Height = frameDesc.Height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE;
    return desc;
}

D3D11_SHADER_RESOURCE_VIEW_DESC FrameCopyViewDesc(DXGI_FORMAT format) noexcept {
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = format;
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MostDetailedMip = 0;
    desc.Texture2D.MipLevels = 1;
    return desc;
}

D3D11_UNORDERED_ACCESS_VIEW_DESC DiffViewDesc(DXGI_FORMAT format) noexcept {
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
    desc.Format = format;
    desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MipSlice = 0;
    return desc;
}

D3D11_BUFFER_DESC ConstantBufferDesc() noexcept {
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = sizeof(DiffTexInfo);
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    return desc;
}

DiffTexInfo DiffShaderInfo(const D3D11_TEXTURE2D_DESC& frameDesc) noexcept {
    return {frameDesc.Width, frameDesc.Height, kBlockSize, kBlockSize};
}

// texStep is not read by the shader; it equals buffWidth.
DiffTexInfo ReduceShaderInfo(const D3D11_TEXTURE2D_DESC& frameDesc) noexcept {
    const std::uint32_t texWidth = BlockCount(frameDesc.Width);
    return {WordsPerBlockRow(frameDesc.Width), BlockCount(frameDesc.Height), texWidth,
            CeilDiv(texWidth, kBitsPerChangeWord)};
}

}  // namespace

// Nothing is undone on a failure: each member of the old size is released only when
// its successor is about to be created, and the size stays recorded.
bool ChangeDetector::InitForFrame(D3D11_TEXTURE2D_DESC frameDesc) {
    sizedForStoredFrame = false;
    blockRows = BlockCount(frameDesc.Height);
    storedWidth = frameDesc.Width;
    storedHeight = frameDesc.Height;
    if (!CreateTextures(frameDesc)) return false;
    if (!FillConstantBuffer(diffConstants, DiffShaderInfo(frameDesc))) return false;
    if (!CreateBitBuffers(sizeof(std::uint32_t), blockRows * WordsPerBlockRow(frameDesc.Width))) return false;
    if (!FillConstantBuffer(reduceConstants, ReduceShaderInfo(frameDesc))) return false;
    sizedForStoredFrame = true;
    return true;
}

bool ChangeDetector::CreateTextures(D3D11_TEXTURE2D_DESC frameDesc) {
    if (!device) return false;
    const D3D11_TEXTURE2D_DESC copyDesc = FrameCopyDesc(frameDesc);
    const D3D11_SHADER_RESOURCE_VIEW_DESC copyViewDesc = FrameCopyViewDesc(frameDesc.Format);
    const DXGI_FORMAT diffFormat = DiffTextureFormat(device.get());
    const D3D11_TEXTURE2D_DESC diffDesc = DiffTextureDesc(frameDesc, diffFormat);
    const D3D11_UNORDERED_ACCESS_VIEW_DESC diffViewDesc = DiffViewDesc(diffFormat);
    if (!Created(device->CreateTexture2D(&copyDesc, nullptr, previousTexture.put()), previousTexture) ||
        !Created(device->CreateTexture2D(&copyDesc, nullptr, currentTexture.put()), currentTexture) ||
        !Created(device->CreateShaderResourceView(previousTexture.get(), &copyViewDesc, previousSrv.put()),
                 previousSrv) ||
        !Created(device->CreateShaderResourceView(currentTexture.get(), &copyViewDesc, currentSrv.put()),
                 currentSrv) ||
        !Created(device->CreateTexture2D(&diffDesc, nullptr, diffTexture.put()), diffTexture) ||
        !Created(device->CreateUnorderedAccessView(diffTexture.get(), &diffViewDesc, diffUav.put()), diffUav)) {
        return false;
    }
    // The diff pass never writes the texels beyond the block grid, which the reduce
    // pass reads as unchanged blocks, and a new texture's content is undefined.
    const UINT zero[4] = {};
    context->ClearUnorderedAccessViewUint(diffUav.get(), zero);
    return true;
}

bool ChangeDetector::CreateBitBuffers(std::uint32_t elementSize, std::uint32_t count) {
    if (!device) return false;
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = elementSize * count;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE;
    desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    desc.StructureByteStride = elementSize;
    if (!Created(device->CreateBuffer(&desc, nullptr, bitBuffer.put()), bitBuffer)) return false;

    // The staging twin takes the buffer's own description, so the per-frame copy is
    // always between buffers of one size.
    D3D11_BUFFER_DESC stagingDesc{};
    bitBuffer->GetDesc(&stagingDesc);
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    stagingDesc.MiscFlags = 0;
    if (!Created(device->CreateBuffer(&stagingDesc, nullptr, bitStagingBuffer.put()), bitStagingBuffer)) return false;

    D3D11_BUFFER_DESC createdDesc{};
    bitBuffer->GetDesc(&createdDesc);
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_UNKNOWN;
    viewDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    viewDesc.Buffer.FirstElement = 0;
    viewDesc.Buffer.NumElements = createdDesc.ByteWidth / createdDesc.StructureByteStride;
    viewDesc.Buffer.Flags = 0;
    if (!Created(device->CreateUnorderedAccessView(bitBuffer.get(), &viewDesc, bitBufferUav.put()), bitBufferUav)) {
        return false;
    }

    // A buffer's row pitch is its size in bytes.
    const ScopedMap map(context.get(), bitStagingBuffer.get(), D3D11_MAP_READ);
    if (!map.succeeded()) return false;
    bitWords = map.mapping().RowPitch >> 2;
    return true;
}

// The values reach the buffer twice: as its initial data and through a discarding write.
bool ChangeDetector::FillConstantBuffer(ComPtr<ID3D11Buffer>& constants, const DiffTexInfo& values) {
    if (!device) return false;
    const D3D11_BUFFER_DESC desc = ConstantBufferDesc();
    const D3D11_SUBRESOURCE_DATA initialData{values.data(), 0, 0};
    if (!Created(device->CreateBuffer(&desc, &initialData, constants.put()), constants)) return false;
    bool written = false;
    {
        const ScopedMap map(context.get(), constants.get(), D3D11_MAP_WRITE_DISCARD);
        if (!map.succeeded()) return false;
        if (map.mapping().pData) {
            std::memcpy(map.mapping().pData, values.data(), sizeof(DiffTexInfo));
            written = true;
        }
    }
    // Released only after the unmap above.
    if (!written) constants.reset();
    return written;
}

}  // namespace wgc
