#pragma once

#include "change_rect.h"
#include "com_ptr.h"

#include <d3d11.h>

#include <cstdint>

namespace wgc {

// Compares every frame with the previous one on the graphics processor in 32 x 32
// blocks. Not safe for concurrent calls: the session serialises every call with
// its detector mutex. Zero-initialised on construction.
class ChangeDetector {
public:
    bool Init(ComPtr<ID3D11Device> newDevice, ComPtr<ID3D11DeviceContext> newContext);
    bool NeedsInit(std::uint32_t width, std::uint32_t height) const noexcept;
    bool InitForFrame(D3D11_TEXTURE2D_DESC frameDesc);
    void SetPrevious(ID3D11Texture2D* frame) noexcept;
    bool Detect(ID3D11Texture2D* frame, ChangedRectList* outRects, float* outRatio);
    void Release() noexcept;

private:
    std::uint32_t storedWidth = 0;
    std::uint32_t storedHeight = 0;
    std::uint32_t blockRows = 0;
    std::uint32_t bitWords = 0;
    ChangedRectList rects;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
};

}  // namespace wgc
