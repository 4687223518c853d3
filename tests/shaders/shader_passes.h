#pragma once

#include <cstdint>
#include <vector>

#include "frame_pair.h"
#include "gpu_resources.h"

namespace wgc::testing {

// The three shaders on one device, each runnable alone on hand-made resources, or all three in a row
// with the resources, constants and dispatch sizes the change detector uses.
class ShaderPasses {
public:
    explicit ShaderPasses(Gpu gpu);

    // The diff shader onto a texture of the frame's size in the given format, every texel of which
    // holds marker before; returns its texels.
    std::vector<std::uint32_t> diff(const FramePair& frames, DXGI_FORMAT format, std::uint32_t marker);

    // The reduce shader over an R8_UINT texture holding texels, into a buffer of bufferWords markers.
    std::vector<std::uint32_t> reduce(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint32_t>& texels, std::uint32_t bufferWords,
                                      std::uint32_t marker);

    // The clear shader over a view of viewWords of a buffer of bufferWords markers.
    std::vector<std::uint32_t> clear(std::uint32_t bufferWords, std::uint32_t viewWords, std::uint32_t groups,
                                     std::uint32_t marker);

    // Clear, diff and reduce through a difference texture of the given format; the change words
    // start out as markers, so every word must be written.
    std::vector<std::uint32_t> detect(const FramePair& frames, DXGI_FORMAT differenceFormat);

private:
    Gpu gpu_;
    ComPtr<ID3D11ComputeShader> diff_;
    ComPtr<ID3D11ComputeShader> clear_;
    ComPtr<ID3D11ComputeShader> reduce_;
};

}  // namespace wgc::testing
