/*
 * Gives the change-detection tests a view into a detector's internals. The probe holds a reference
 * and no copy, so an accessor shows the state at the moment of the call, and the detector has to
 * outlive the probe. COM members come back as raw pointers that carry no ownership: a test must
 * not keep one past Release or a new InitForFrame.
 */
#pragma once

#include "change_detector.h"

namespace wgc {

// The tests' view of a detector's members, by their own names.
struct ChangeDetectorProbe {
    explicit ChangeDetectorProbe(ChangeDetector& detector) : d(detector) {}

    std::uint32_t storedWidth() const { return d.storedWidth; }
    std::uint32_t storedHeight() const { return d.storedHeight; }
    std::uint32_t blockRows() const { return d.blockRows; }
    std::uint32_t bitWords() const { return d.bitWords; }
    // Handed out for writing, so that a test can plant entries before Release and check afterwards
    // that they are still there.
    ChangedRectList& rects() { return d.rects; }
    ID3D11Device* device() const { return d.device.get(); }
    ID3D11DeviceContext* context() const { return d.context.get(); }
    ID3D11Buffer* bitBuffer() const { return d.bitBuffer.get(); }
    ID3D11Buffer* bitStagingBuffer() const { return d.bitStagingBuffer.get(); }
    ID3D11UnorderedAccessView* bitBufferUav() const { return d.bitBufferUav.get(); }
    ID3D11ComputeShader* diffShader() const { return d.diffShader.get(); }
    ID3D11ComputeShader* reduceShader() const { return d.reduceShader.get(); }
    ID3D11ComputeShader* clearShader() const { return d.clearShader.get(); }
    ID3D11Texture2D* previousTexture() const { return d.previousTexture.get(); }
    ID3D11ShaderResourceView* previousSrv() const { return d.previousSrv.get(); }
    ID3D11Texture2D* currentTexture() const { return d.currentTexture.get(); }
    ID3D11ShaderResourceView* currentSrv() const { return d.currentSrv.get(); }
    ID3D11Buffer* reduceConstants() const { return d.reduceConstants.get(); }
    ID3D11Buffer* diffConstants() const { return d.diffConstants.get(); }
    ID3D11Texture2D* diffTexture() const { return d.diffTexture.get(); }
    ID3D11UnorderedAccessView* diffUav() const { return d.diffUav.get(); }

    ChangeDetector& d;
};

}  // namespace wgc
