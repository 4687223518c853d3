#pragma once

#include <d3d11.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "com_ptr.h"
#include "shader_bytecode.h"

namespace wgc::testing {

// Wine's real Direct3D 11 device and its immediate context. Every helper throws
// std::runtime_error when a Direct3D call fails, which fails the test that called it.
struct Gpu {
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
};

// Empty when no device of that feature level can be made.
Gpu create_gpu(D3D_FEATURE_LEVEL level);

ComPtr<ID3D11ComputeShader> create_shader(const Gpu& gpu, const ShaderBytecode& shader);

// A DXGI_FORMAT_B8G8R8A8_UNORM texture holding the pixels, seen through a view as the detector's frame copies are.
ComPtr<ID3D11ShaderResourceView> create_frame_view(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint32_t>& pixels);

struct UavTexture {
    ComPtr<ID3D11Texture2D> texture;
    ComPtr<ID3D11UnorderedAccessView> view;
};

// DXGI_FORMAT_R8_UINT or DXGI_FORMAT_R32_UINT; texels holds one value per texel, row by row.
UavTexture create_uav_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height, DXGI_FORMAT format,
                              const std::vector<std::uint32_t>& texels);
std::vector<std::uint32_t> read_texels(const Gpu& gpu, ID3D11Texture2D* texture);

struct UavBuffer {
    ComPtr<ID3D11Buffer> buffer;
    ComPtr<ID3D11UnorderedAccessView> view;
};

// A structured buffer of 32-bit words, whose view covers the first viewWords of them.
UavBuffer create_word_buffer(const Gpu& gpu, const std::vector<std::uint32_t>& words, std::uint32_t viewWords);
std::vector<std::uint32_t> read_words(const Gpu& gpu, ID3D11Buffer* buffer);

ComPtr<ID3D11Buffer> create_constants(const Gpu& gpu, const std::array<std::uint32_t, 4>& values);

struct Pass {
    ID3D11ComputeShader* shader;
    ID3D11Buffer* constants;  // at b0, or null
    std::initializer_list<ID3D11ShaderResourceView*> resources;  // from t0
    std::initializer_list<ID3D11UnorderedAccessView*> uavs;      // from u0
    std::uint32_t groupsX;
    std::uint32_t groupsY;
};

// Binds, dispatches and unbinds again, so that no binding leaks into the next pass.
void run_pass(const Gpu& gpu, const Pass& pass);

}  // namespace wgc::testing
