#include "change_detector.h"

namespace wgc {

bool ChangeDetector::Init(ComPtr<ID3D11Device> newDevice, ComPtr<ID3D11DeviceContext> newContext) {
    if (!newDevice || !newContext) return false;
    if (!(device == newDevice)) device = std::move(newDevice);
    if (!(context == newContext)) context = std::move(newContext);
    return false;
}

bool ChangeDetector::NeedsInit(std::uint32_t width, std::uint32_t height) const noexcept {
    return width != storedWidth || height != storedHeight;
}

bool ChangeDetector::InitForFrame(D3D11_TEXTURE2D_DESC frameDesc) {
    storedWidth = frameDesc.Width;
    storedHeight = frameDesc.Height;
    return false;
}

void ChangeDetector::SetPrevious(ID3D11Texture2D*) noexcept {}

bool ChangeDetector::Detect(ID3D11Texture2D*, ChangedRectList*, float*) { return false; }

void ChangeDetector::Release() noexcept {
    storedWidth = storedHeight = bitWords = blockRows = 0;
    if (context) {
        context->ClearState();
        context->Flush();
        context.reset();
    }
    device.reset();
}

}  // namespace wgc
