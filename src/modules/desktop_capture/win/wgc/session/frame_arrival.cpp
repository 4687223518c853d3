#include "frame_texture.h"
#include "frame_throttle.h"
#include "hresult_error.h"
#include "wgc_capture_session.h"

namespace wgc {

ComPtr<ID3D11Texture2D> GetTextureFromSurface(abi::IDirect3DSurface* surface) {
    if (!surface) throw HResultError(E_POINTER);
    ComPtr<abi::IDirect3DDxgiInterfaceAccess> access;
    ThrowIfFailed(ComPtr<abi::IDirect3DSurface>::Borrow(surface).As(access));
    ComPtr<ID3D11Texture2D> texture;
    ThrowIfFailed(access->GetInterface(__uuidof(ID3D11Texture2D), texture.put_void()));
    if (!texture) throw HResultError(E_POINTER);
    return texture;
}

bool WgcCaptureSession::IsFrameTooSoon(std::int64_t frameTime) noexcept {
    // At a counter frequency of 10,000,000, minFrameSpacing is 600,000 units: a frame 500,000
    // after the last one that passed is dropped, one 600,000 after it passes. The call also moves
    // lastFrameTime, so ask once per frame.
    return IsTooSoonAfter(frameTime, lastFrameTime, minFrameSpacing);
}

void WgcCaptureSession::OnFrameArrived(abi::IDirect3D11CaptureFramePool* sender, IInspectable*) {
    ComPtr<abi::IDirect3D11CaptureFrame> frame;
    ThrowIfFailed(sender->TryGetNextFrame(frame.put()));
    // The call can succeed without handing out a frame, which is not an error.
    if (!frame) return;

    abi::TimeSpan frameTime{};
    ThrowIfFailed(frame->get_SystemRelativeTime(&frameTime));
    if (IsFrameTooSoon(frameTime.Duration)) return;

    abi::SizeInt32 contentSize{};
    ThrowIfFailed(frame->get_ContentSize(&contentSize));
    ComPtr<ID3D11Texture2D> frameTexture;
    {
        ComPtr<abi::IDirect3DSurface> surface;
        ThrowIfFailed(frame->get_Surface(surface.put()));
        frameTexture = GetTextureFromSurface(surface.get());
    }

    if (ProcessFrameWithDetector(contentSize.Width, contentSize.Height, frameTexture.get())) return;
    CopyFrameDirectly(frameTexture.get(), contentSize);
}

void WgcCaptureSession::CopyFrameDirectly(ID3D11Texture2D* frameTexture, abi::SizeInt32 contentSize) {
    D3D11_TEXTURE2D_DESC description{};
    frameTexture->GetDesc(&description);
    ComPtr<ID3D11Device> textureDevice;
    frameTexture->GetDevice(textureDevice.put());

    MappedTexture mapped;
    const bool followContentSize = MapFrameForReading(frameTexture, description, textureDevice.get(), mapped);
    // A mapping without data is read as no mapping at all.
    if (mapped && !mapped.data()) mapped.Unmap();
    if (mapped) {
        CopyWholeFrame(std::move(mapped), description.Width, description.Height);
    } else if (d3dDevice->GetDeviceRemovedReason() != S_OK) {
        // Nothing brings a removed device back, and every later frame would fail as
        // this one did: the capture ends as when the window goes, with its last frame
        // kept, so that the host makes a new session.
        CloseCapture();
        return;
    }
    if (followContentSize) FollowContentSize(contentSize);
}

bool WgcCaptureSession::MapFrameForReading(ID3D11Texture2D* frameTexture, const D3D11_TEXTURE2D_DESC& description,
                                           ID3D11Device* textureDevice, MappedTexture& mapped) {
    if (MapForReading(d3dContext.get(), frameTexture, mapped) != E_INVALIDARG) return true;
    // The frame texture refuses the CPU: read it through a copy made for this frame.
    const D3D11_TEXTURE2D_DESC stagingDescription = StagingDescriptionOf(description);
    ComPtr<ID3D11Texture2D> staging;
    if (!textureDevice || FAILED(textureDevice->CreateTexture2D(&stagingDescription, nullptr, staging.put())) ||
        !staging) {
        return false;
    }
    d3dContext->CopyResource(staging.get(), frameTexture);
    return SUCCEEDED(MapForReading(d3dContext.get(), staging.get(), mapped));
}

}  // namespace wgc
