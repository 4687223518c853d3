#pragma once

#include "block_layout.h"
#include "change_rect.h"
#include "com_ptr.h"

#include <d3d11.h>

#include <cstdint>
#include <optional>

namespace wgc {

// Compares every frame with the previous one on the graphics processor in 32 x 32
// blocks. Not safe for concurrent calls: the session serialises every call with
// its detector mutex. Zero-initialised on construction; members are released in
// reverse order of declaration.
class ChangeDetector {
public:
    bool Init(ComPtr<ID3D11Device> newDevice, ComPtr<ID3D11DeviceContext> newContext);
    bool NeedsInit(std::uint32_t width, std::uint32_t height) const noexcept;
    bool InitForFrame(D3D11_TEXTURE2D_DESC frameDesc);
    void SetPrevious(ID3D11Texture2D* frame) noexcept;
    bool Detect(ID3D11Texture2D* frame, ChangedRectList* outRects, float* outRatio);
    void Release() noexcept;

private:
    friend struct ChangeDetectorProbe;

    bool CreateTextures(D3D11_TEXTURE2D_DESC frameDesc);
    bool CreateBitBuffers(std::uint32_t elementSize, std::uint32_t count);
    bool FillConstantBuffer(ComPtr<ID3D11Buffer>& constants, const DiffTexInfo& values);
    bool HoldsEverythingDetectUses() const noexcept;
    void RunPasses() noexcept;
    std::optional<std::uint32_t> CollectChangedRects();

    std::uint32_t storedWidth = 0;
    std::uint32_t storedHeight = 0;
    std::uint32_t blockRows = 0;
    std::uint32_t bitWords = 0;
    ChangedRectList rects;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<ID3D11Buffer> bitBuffer;
    ComPtr<ID3D11Buffer> bitStagingBuffer;
    ComPtr<ID3D11UnorderedAccessView> bitBufferUav;
    ComPtr<ID3D11ComputeShader> diffShader;
    ComPtr<ID3D11ComputeShader> reduceShader;
    ComPtr<ID3D11ComputeShader> clearShader;
    ComPtr<ID3D11Texture2D> previousTexture;
    ComPtr<ID3D11ShaderResourceView> previousSrv;
    ComPtr<ID3D11Texture2D> currentTexture;
    ComPtr<ID3D11ShaderResourceView> currentSrv;
    ComPtr<ID3D11Buffer> reduceConstants;
    ComPtr<ID3D11Buffer> diffConstants;
    ComPtr<ID3D11Texture2D> diffTexture;
    ComPtr<ID3D11UnorderedAccessView> diffUav;
    // A failed InitForFrame leaves members of two sizes behind; comparing with them
    // would report every frame of the new size as unchanged.
    bool sizedForStoredFrame = false;
};

}  // namespace wgc
