/*
 * Covers the detector's life on one device: Init adopts the device and context and creates the
 * three shaders, SetPrevious replaces the reference frame, and Release drops everything, so Init
 * has to run again before further use. Resources that depend on the frame size are not created
 * here.
 */
#include "change_detector.h"

#include "d3d_creation.h"
#include "shader_bytecode.h"

#include <utility>

namespace wgc {
namespace {

bool CreateShader(ID3D11Device* device, const ShaderBytecode& bytecode, ComPtr<ID3D11ComputeShader>& member) {
    return Created(device->CreateComputeShader(bytecode.data, bytecode.size, nullptr, member.put()), member);
}

}  // namespace

bool ChangeDetector::Init(ComPtr<ID3D11Device> newDevice, ComPtr<ID3D11DeviceContext> newContext) {
    if (!newDevice || !newContext) return false;
    // A device already held is kept, but the shaders are created again on every call, and the
    // first failure skips the rest.
    if (!(device == newDevice)) device = std::move(newDevice);
    if (!(context == newContext)) context = std::move(newContext);
    return CreateShader(device.get(), kDiffShader, diffShader) &&
           CreateShader(device.get(), kClearShader, clearShader) &&
           CreateShader(device.get(), kReduceShader, reduceShader);
}

bool ChangeDetector::NeedsInit(std::uint32_t width, std::uint32_t height) const noexcept {
    return width != storedWidth || height != storedHeight;
}

void ChangeDetector::SetPrevious(ID3D11Texture2D* frame) noexcept {
    // CopyResource requires both textures to have the same dimensions and compatible formats, so
    // frame must match the size the textures were made for.
    if (context && frame && previousTexture) context->CopyResource(previousTexture.get(), frame);
}

void ChangeDetector::Release() noexcept {
    // A stored size of 0 x 0 makes NeedsInit true for the next real frame.
    storedWidth = storedHeight = bitWords = blockRows = 0;
    sizedForStoredFrame = false;
    if (context) {
        // Also unbinds what the detection passes left bound to the shared context.
        context->ClearState();
        context->Flush();
        context.reset();
    }
    device.reset();
    bitBuffer.reset();
    bitStagingBuffer.reset();
    bitBufferUav.reset();
    diffShader.reset();
    reduceShader.reset();
    clearShader.reset();
    previousTexture.reset();
    previousSrv.reset();
    currentTexture.reset();
    currentSrv.reset();
    reduceConstants.reset();
    diffConstants.reset();
    // The view before the texture it views.
    diffUav.reset();
    diffTexture.reset();
}

}  // namespace wgc
