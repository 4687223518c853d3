/*
 * Runs a frame past the change detector and leaves the stored picture alone when nothing changed.
 * ProcessFrameWithDetector copies the frame into a staging texture kept from frame to frame, has
 * the detector compare it with the previous frame, and reads the staging copy back only when
 * copyMode is 2. A false return sends OnFrameArrived to the direct copy.
 */
#include "wgc_capture_session.h"

namespace wgc {

bool WgcCaptureSession::EnsureStagingTexture(ID3D11Texture2D* frameTexture) {
    if (!frameTexture) return false;
    D3D11_TEXTURE2D_DESC frameDescription{};
    frameTexture->GetDesc(&frameDescription);
    // CopyResource needs equal sizes and matching formats. A second 640x480 frame reuses the
    // texture; a change to 800x600 makes a new one.
    if (stagingTexture) {
        D3D11_TEXTURE2D_DESC stagingDescription{};
        stagingTexture->GetDesc(&stagingDescription);
        if (stagingDescription.Width == frameDescription.Width && stagingDescription.Height == frameDescription.Height &&
            stagingDescription.Format == frameDescription.Format) {
            return true;
        }
    }
    const D3D11_TEXTURE2D_DESC description = StagingDescriptionOf(frameDescription);
    return SUCCEEDED(d3dDevice->CreateTexture2D(&description, nullptr, stagingTexture.put())) && stagingTexture;
}

bool WgcCaptureSession::ProcessFrameWithDetector(std::int32_t contentWidth, std::int32_t contentHeight,
                                                 ID3D11Texture2D* frameTexture) {
    if (!frameTexture) return false;
    D3D11_TEXTURE2D_DESC frameDescription{};
    frameTexture->GetDesc(&frameDescription);
    if (!EnsureStagingTexture(frameTexture)) return false;

    changedRects.clear();
    // 2 copies the whole frame, 0 keeps the stored picture. Starting at 2 means that a first
    // frame, or one the detector declines to compare, is copied in full with the ratio left at 0.
    copyMode = 2;
    updateRatio.store(0.0f, std::memory_order_relaxed);
    {
        std::lock_guard lock(detectorMutex);
        // Issued for every frame: the read-back below needs it whatever the detector decides.
        d3dContext->CopyResource(stagingTexture.get(), frameTexture);
        if (changeDetector.NeedsInit(frameDescription.Width, frameDescription.Height)) {
            if (!changeDetector.InitForFrame(frameDescription)) return false;
        } else {
            float ratio = 0.0f;
            if (changeDetector.Detect(frameTexture, &changedRects, &ratio)) {
                updateRatio.store(ratio, std::memory_order_relaxed);
                copyMode = changedRects.empty() ? 0 : 2;
            }
        }
        changeDetector.SetPrevious(frameTexture);
    }

    if (copyMode == 2) {
        MappedTexture mapped;
        if (FAILED(MapForReading(d3dContext.get(), stagingTexture.get(), mapped))) return false;
        // A mapping without data is a failed map: the direct copy gets its turn.
        if (!mapped.data()) return false;
        CopyWholeFrame(std::move(mapped), frameDescription.Width, frameDescription.Height);
    }
    FollowContentSize({contentWidth, contentHeight});
    return true;
}

}  // namespace wgc
