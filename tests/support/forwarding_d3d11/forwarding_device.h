#pragma once

#include "com_ptr.h"
#include "d3d11_faults.h"
#include "forwarding_context.h"

#include <d3d11.h>

#include <atomic>
#include <memory>
#include <optional>

namespace wgc::test {

// An ID3D11Device that forwards every call to a real device, counting and faulting
// the calls of D3D11Call through its D3D11Faults, whose TypedUavLoads also say what
// it reports about typed UAV loads and hold its dispatches to that. What it creates
// are the real objects, unwrapped, so they go back into Direct3D as they are; their
// GetDevice answers the real device, not this one.
class ForwardingDevice final : public ID3D11Device {
public:
    // `real` and `faults` must not be null: the constructor body already dereferences `faults`,
    // and the methods use both without a check. The new object has one reference, which belongs to
    // whoever called `new`.
    ForwardingDevice(
        ComPtr<ID3D11Device> real, ComPtr<ID3D11DeviceContext> realContext,
        std::shared_ptr<D3D11Faults> faults) noexcept;
    // Runs from Release when the last reference goes; the object must come from `new`, since
    // Release ends in `delete this`. The body lowers the live device count while faults_ still
    // exists, as members are destroyed after it.
    ~ForwardingDevice();
    // A copy would have a reference count of its own and a second context, so the identity that
    // COM callers rely on would be lost.
    ForwardingDevice(const ForwardingDevice&) = delete;
    ForwardingDevice& operator=(const ForwardingDevice&) = delete;

    // The immediate context with a reference for the caller, as D3D11CreateDevice
    // hands it out: not a call of GetImmediateContext, so neither counted nor faulted.
    ID3D11DeviceContext* NewContextReference() noexcept;

    // Answers IUnknown and ID3D11Device with this wrapper, always as the same pointer, which keeps
    // COM identity intact for those two.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Counted and faulted (forwarding_device.cpp).
    HRESULT STDMETHODCALLTYPE CreateBuffer(
        const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Buffer** buffer) override;
    HRESULT STDMETHODCALLTYPE CreateTexture2D(
        const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
        ID3D11Texture2D** texture2D) override;
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(
        ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
        ID3D11ShaderResourceView** srView) override;
    HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(
        ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
        ID3D11UnorderedAccessView** uaView) override;
    HRESULT STDMETHODCALLTYPE CreateComputeShader(
        const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
        ID3D11ComputeShader** computeShader) override;
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** immediateContext) override;
    // The removal that a RemoveDevice fault made, else the real device's answer.
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override;

    // Forwards, in the order of the interface; what they create is tracked (forwarding_device_forwards.cpp).
    HRESULT STDMETHODCALLTYPE CreateTexture1D(
        const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
        ID3D11Texture1D** texture1D) override;
    HRESULT STDMETHODCALLTYPE CreateTexture3D(
        const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
        ID3D11Texture3D** texture3D) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(
        ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc, ID3D11RenderTargetView** rtView) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(
        ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
        ID3D11DepthStencilView** depthStencilView) override;
    HRESULT STDMETHODCALLTYPE CreateInputLayout(
        const D3D11_INPUT_ELEMENT_DESC* inputElementDescs, UINT numElements,
        const void* shaderBytecodeWithInputSignature, SIZE_T bytecodeLength, ID3D11InputLayout** inputLayout) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(
        const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
        ID3D11VertexShader** vertexShader) override;
    HRESULT STDMETHODCALLTYPE CreateGeometryShader(
        const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
        ID3D11GeometryShader** geometryShader) override;
    HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(
        const void* shaderBytecode, SIZE_T bytecodeLength, const D3D11_SO_DECLARATION_ENTRY* soDeclaration,
        UINT numEntries, const UINT* bufferStrides, UINT numStrides, UINT rasterizedStream,
        ID3D11ClassLinkage* classLinkage, ID3D11GeometryShader** geometryShader) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(
        const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
        ID3D11PixelShader** pixelShader) override;
    HRESULT STDMETHODCALLTYPE CreateHullShader(
        const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
        ID3D11HullShader** hullShader) override;
    HRESULT STDMETHODCALLTYPE CreateDomainShader(
        const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
        ID3D11DomainShader** domainShader) override;
    HRESULT STDMETHODCALLTYPE CreateClassLinkage(ID3D11ClassLinkage** linkage) override;
    HRESULT STDMETHODCALLTYPE CreateBlendState(
        const D3D11_BLEND_DESC* blendStateDesc, ID3D11BlendState** blendState) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilState(
        const D3D11_DEPTH_STENCIL_DESC* depthStencilDesc, ID3D11DepthStencilState** depthStencilState) override;
    HRESULT STDMETHODCALLTYPE CreateRasterizerState(
        const D3D11_RASTERIZER_DESC* rasterizerDesc, ID3D11RasterizerState** rasterizerState) override;
    HRESULT STDMETHODCALLTYPE CreateSamplerState(
        const D3D11_SAMPLER_DESC* samplerDesc, ID3D11SamplerState** samplerState) override;
    HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* queryDesc, ID3D11Query** query) override;
    HRESULT STDMETHODCALLTYPE CreatePredicate(
        const D3D11_QUERY_DESC* predicateDesc, ID3D11Predicate** predicate) override;
    HRESULT STDMETHODCALLTYPE CreateCounter(const D3D11_COUNTER_DESC* counterDesc, ID3D11Counter** counter) override;
    HRESULT STDMETHODCALLTYPE CreateDeferredContext(UINT contextFlags, ID3D11DeviceContext** deferredContext) override;
    HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE resource, REFIID returnedInterface, void** opened) override;
    HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT format, UINT* formatSupport) override;
    HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(
        DXGI_FORMAT format, UINT sampleCount, UINT* numQualityLevels) override;
    void STDMETHODCALLTYPE CheckCounterInfo(D3D11_COUNTER_INFO* counterInfo) override;
    HRESULT STDMETHODCALLTYPE CheckCounter(
        const D3D11_COUNTER_DESC* desc, D3D11_COUNTER_TYPE* type, UINT* activeCounters, LPSTR name, UINT* nameLength,
        LPSTR units, UINT* unitsLength, LPSTR description, UINT* descriptionLength) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(
        D3D11_FEATURE feature, void* featureSupportData, UINT featureSupportDataSize) override;
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* dataSize, void* data) override;
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT dataSize, const void* data) override;
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override;
    D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override;
    UINT STDMETHODCALLTYPE GetCreationFlags() override;
    HRESULT STDMETHODCALLTYPE SetExceptionMode(UINT raiseFlags) override;
    UINT STDMETHODCALLTYPE GetExceptionMode() override;

private:
    // An empty optional means that the caller must go on to the real device; a value is the
    // finished answer, and the real device must not be called.
    template <class T>
    std::optional<HRESULT> FaultedCreation(D3D11Call call, T** object) noexcept;
    // Registers a newly created object with faults_ and gives `result` back unchanged, so a
    // creation can return this call directly.
    template <class T>
    HRESULT Tracked(HRESULT result, T** object) const noexcept;

    // Starts at 1 for the creator. It is atomic because device methods may be called from several
    // threads.
    std::atomic<ULONG> references_{1};
    // Declared before context_ and so destroyed after it: the wrapper's reference to the real
    // device lasts until the context member is gone.
    ComPtr<ID3D11Device> real_;
    std::shared_ptr<D3D11Faults> faults_;
    // Must stay below faults_, which its initialiser reads; placed above, it would be given a
    // pointer that is not yet constructed. It is handed out by address, so it must not outlive
    // this object.
    ForwardingContext context_;
};

// Counts the call and, when a fault is due, gives what the call returns instead of
// creating anything.
template <class T>
std::optional<HRESULT> ForwardingDevice::FaultedCreation(D3D11Call call, T** object) noexcept {
    // Record runs on every call, fault or not, so that the count includes calls that go on to the
    // real device.
    const auto fault = faults_->Record(call);
    if (!fault) return std::nullopt;
    // Cleared for both kinds of outcome, so a caller never sees a stale pointer after a fault. The
    // pointer itself may be null, as Direct3D allows for creations that only validate their
    // arguments.
    if (object) *object = nullptr;
    // With kind NoObject the caller gets S_OK and a null object, and fault->result is ignored.
    // With any other kind and a result of E_OUTOFMEMORY, it gets E_OUTOFMEMORY and a null object.
    return fault->kind == Fault::Kind::NoObject ? S_OK : fault->result;
}

template <class T>
HRESULT ForwardingDevice::Tracked(HRESULT result, T** object) const noexcept {
    // Success alone does not prove that there is an object: a creation called with a null output
    // pointer only validates its arguments and returns S_FALSE, which SUCCEEDED accepts.
    if (SUCCEEDED(result) && object && *object) faults_->Track(*object);
    return result;
}

}  // namespace wgc::test
