/*
 * Creates the Direct3D 11 objects the shader tests need, runs compute passes and copies results
 * back to the CPU. Textures and buffers take their first content at creation; run_pass binds them,
 * dispatches and unbinds them, after which read_texels or read_words fetches the result through a
 * staging copy. Failed calls throw through check, except in create_gpu, which returns an empty Gpu
 * so that the caller can decide what to do.
 */
#include "gpu_resources.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace wgc::testing {

namespace {

// Puts the call's name and the HRESULT in hex into the exception, as in "Map failed: 0x80070057",
// so a failing test shows which call went wrong.
void check(HRESULT hr, const char* call) {
    if (FAILED(hr)) {
        std::ostringstream message;
        message << call << " failed: 0x" << std::hex << static_cast<unsigned long>(hr);
        throw std::runtime_error(message.str());
    }
}

// Unmaps on every path out of a read.
class MappedResource {
public:
    // If Map fails, check throws out of the constructor and the destructor does not run, so Unmap
    // is called only for a resource that was mapped. With flags of 0, Map waits until the GPU has
    // finished the copy queued before it.
    MappedResource(const Gpu& gpu, ID3D11Resource* resource) : gpu_(gpu), resource_(resource) {
        check(gpu.context->Map(resource, 0, D3D11_MAP_READ, 0, &mapping_), "Map");
    }
    ~MappedResource() { gpu_.context->Unmap(resource_, 0); }
    MappedResource(const MappedResource&) = delete;
    MappedResource& operator=(const MappedResource&) = delete;

    const D3D11_MAPPED_SUBRESOURCE& mapping() const { return mapping_; }

private:
    // Both are borrowed, so the Gpu and the resource must outlive this object. The readers declare
    // their staging resource first, which releases it after the Unmap.
    const Gpu& gpu_;
    ID3D11Resource* resource_;
    D3D11_MAPPED_SUBRESOURCE mapping_{};
};

// Bytes per texel. Formats other than R8_UINT count as four, so a format of another size needs its
// own case here.
std::uint32_t texel_size(DXGI_FORMAT format) { return format == DXGI_FORMAT_R8_UINT ? 1 : 4; }

}  // namespace

Gpu create_gpu(D3D_FEATURE_LEVEL level) {
    Gpu gpu;
    D3D_FEATURE_LEVEL created{};
    // Offers only the one level, so the runtime cannot fall back to another.
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                   gpu.device.put(), &created, gpu.context.put());
    if (FAILED(hr) || created != level) return {};
    return gpu;
}

ComPtr<ID3D11ComputeShader> create_shader(const Gpu& gpu, const ShaderBytecode& shader) {
    ComPtr<ID3D11ComputeShader> result;
    check(gpu.device->CreateComputeShader(shader.data, shader.size, nullptr, result.put()), "CreateComputeShader");
    return result;
}

ComPtr<ID3D11ShaderResourceView> create_frame_view(const Gpu& gpu, std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint32_t>& pixels) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // The second value is the row pitch: rows are packed at 4 bytes a pixel, and pixels must hold
    // width x height of them.
    D3D11_SUBRESOURCE_DATA data{pixels.data(), width * 4, 0};
    ComPtr<ID3D11Texture2D> texture;
    check(gpu.device->CreateTexture2D(&desc, &data, texture.put()), "CreateTexture2D");

    D3D11_SHADER_RESOURCE_VIEW_DESC view_desc{};
    view_desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    view_desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view_desc.Texture2D.MipLevels = 1;
    ComPtr<ID3D11ShaderResourceView> view;
    check(gpu.device->CreateShaderResourceView(texture.get(), &view_desc, view.put()), "CreateShaderResourceView");
    return view;
}

UavTexture create_uav_texture(const Gpu& gpu, std::uint32_t width, std::uint32_t height, DXGI_FORMAT format,
                              const std::vector<std::uint32_t>& texels) {
    std::uint32_t size = texel_size(format);
    std::vector<std::uint8_t> bytes(texels.size() * size);
    // Copies the low bytes of each value, as the platform is little-endian: for R8_UINT, 0x1234 is
    // stored as 0x34.
    for (std::size_t i = 0; i < texels.size(); ++i) std::memcpy(&bytes[i * size], &texels[i], size);

    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA data{bytes.data(), width * size, 0};
    UavTexture result;
    check(gpu.device->CreateTexture2D(&desc, &data, result.texture.put()), "CreateTexture2D");

    D3D11_UNORDERED_ACCESS_VIEW_DESC view_desc{};
    view_desc.Format = format;
    view_desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    check(gpu.device->CreateUnorderedAccessView(result.texture.get(), &view_desc, result.view.put()),
          "CreateUnorderedAccessView");
    return result;
}

std::vector<std::uint32_t> read_texels(const Gpu& gpu, ID3D11Texture2D* texture) {
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    // A staging texture can be read by the CPU but not bound to the pipeline, so the bind flags
    // go. Size and format stay, as CopyResource requires.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Texture2D> staging;
    check(gpu.device->CreateTexture2D(&desc, nullptr, staging.put()), "CreateTexture2D");
    gpu.context->CopyResource(staging.get(), texture);

    MappedResource mapped(gpu, staging.get());
    std::uint32_t size = texel_size(desc.Format);
    // Starts at zero, so a one-byte texel leaves the upper three bytes of its word clear.
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(desc.Width) * desc.Height);
    const auto* rows = static_cast<const std::uint8_t*>(mapped.mapping().pData);
    // Each row is located through RowPitch, which may be larger than the row's own bytes, while
    // the result is packed.
    for (std::uint32_t y = 0; y < desc.Height; ++y) {
        for (std::uint32_t x = 0; x < desc.Width; ++x) {
            std::memcpy(&texels[static_cast<std::size_t>(y) * desc.Width + x],
                        rows + static_cast<std::size_t>(y) * mapped.mapping().RowPitch + x * size, size);
        }
    }
    return texels;
}

// The view can cover fewer words than the buffer holds: with 48 words and viewWords of 36, shader
// writes past index 35 are dropped, while read_words still returns all 48.
UavBuffer create_word_buffer(const Gpu& gpu, const std::vector<std::uint32_t>& words, std::uint32_t viewWords) {
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(words.size() * 4);
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE;
    desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    desc.StructureByteStride = 4;
    D3D11_SUBRESOURCE_DATA data{words.data(), 0, 0};
    UavBuffer result;
    check(gpu.device->CreateBuffer(&desc, &data, result.buffer.put()), "CreateBuffer");

    D3D11_UNORDERED_ACCESS_VIEW_DESC view_desc{};
    // A view of a structured buffer must use the unknown format; the element size comes from
    // StructureByteStride.
    view_desc.Format = DXGI_FORMAT_UNKNOWN;
    view_desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    view_desc.Buffer.NumElements = viewWords;
    check(gpu.device->CreateUnorderedAccessView(result.buffer.get(), &view_desc, result.view.put()),
          "CreateUnorderedAccessView");
    return result;
}

std::vector<std::uint32_t> read_words(const Gpu& gpu, ID3D11Buffer* buffer) {
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ComPtr<ID3D11Buffer> staging;
    check(gpu.device->CreateBuffer(&desc, nullptr, staging.put()), "CreateBuffer");
    gpu.context->CopyResource(staging.get(), buffer);

    MappedResource mapped(gpu, staging.get());
    std::vector<std::uint32_t> words(desc.ByteWidth / 4);
    std::memcpy(words.data(), mapped.mapping().pData, desc.ByteWidth);
    return words;
}

ComPtr<ID3D11Buffer> create_constants(const Gpu& gpu, const std::array<std::uint32_t, 4>& values) {
    D3D11_BUFFER_DESC desc{};
    // Four 32-bit values make 16 bytes, and a constant buffer's size must be a multiple of 16.
    desc.ByteWidth = 16;
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    D3D11_SUBRESOURCE_DATA data{values.data(), 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    check(gpu.device->CreateBuffer(&desc, &data, buffer.put()), "CreateBuffer");
    return buffer;
}

void run_pass(const Gpu& gpu, const Pass& pass) {
    ID3D11DeviceContext* context = gpu.context.get();
    context->CSSetShader(pass.shader, nullptr, 0);
    if (pass.constants != nullptr) context->CSSetConstantBuffers(0, 1, &pass.constants);
    // Local copies of the lists, since the same arrays are later filled with nulls to unbind
    // exactly the slots that were bound.
    std::vector<ID3D11ShaderResourceView*> resources(pass.resources);
    std::vector<ID3D11UnorderedAccessView*> uavs(pass.uavs);
    if (!resources.empty()) context->CSSetShaderResources(0, static_cast<UINT>(resources.size()), resources.data());
    if (!uavs.empty()) context->CSSetUnorderedAccessViews(0, static_cast<UINT>(uavs.size()), uavs.data(), nullptr);
    context->Dispatch(pass.groupsX, pass.groupsY, 1);

    // Unbinds everything the pass used. A resource still bound as a UAV cannot be read through a
    // shader resource view, so a following pass that takes it as input would find a null view in
    // its place.
    std::fill(resources.begin(), resources.end(), nullptr);
    std::fill(uavs.begin(), uavs.end(), nullptr);
    if (!resources.empty()) context->CSSetShaderResources(0, static_cast<UINT>(resources.size()), resources.data());
    if (!uavs.empty()) context->CSSetUnorderedAccessViews(0, static_cast<UINT>(uavs.size()), uavs.data(), nullptr);
    ID3D11Buffer* no_constants = nullptr;
    context->CSSetConstantBuffers(0, 1, &no_constants);
    context->CSSetShader(nullptr, nullptr, 0);
}

}  // namespace wgc::testing
