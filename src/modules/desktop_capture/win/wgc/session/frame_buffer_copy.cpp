/*
 * Writes a mapped frame into the session's buffer and keeps the frame pool at the size of the
 * content. CopyWholeFrame changes buffer and dimensions under frameMutex, so GetRecentFrame sees
 * them together. FollowContentSize records a size only after Recreate has succeeded, so a failure
 * leaves the old one in place.
 */
#include "frame_rows.h"
#include "hresult_error.h"
#include "wgc_capture_session.h"

namespace wgc {

void WgcCaptureSession::CopyWholeFrame(MappedTexture mapped, UINT width, UINT height) {
    {
        std::lock_guard lock(frameMutex);
        if (static_cast<std::int32_t>(width) != frameWidth || static_cast<std::int32_t>(height) != frameHeight) {
            // The new buffer comes first: when it cannot be had, the old picture stays whole.
            frameBuffer.reset(new std::uint8_t[width * height * 4]);
            frameWidth = static_cast<std::int32_t>(width);
            frameHeight = static_cast<std::int32_t>(height);
        }
        CopyFrameRows(frameBuffer.get(), mapped.data(), mapped.rowPitch(), width, height);
    }
    // The pixels are copied by now, so readers need not wait for the unmap.
    mapped.Unmap();
}

void WgcCaptureSession::FollowContentSize(abi::SizeInt32 contentSize) {
    if (contentSize.Width == lastContentSize.Width && contentSize.Height == lastContentSize.Height) return;
    ThrowIfFailed(framePool->Recreate(winrtDevice.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, kFramePoolBuffers,
                                      contentSize));
    lastContentSize = contentSize;
}

}  // namespace wgc
