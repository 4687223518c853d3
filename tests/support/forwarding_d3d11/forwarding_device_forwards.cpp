/*
 * Implements the device calls that pass straight to the wrapped device in `real_`, with little or
 * no work of their own. Creations hand the real result and the caller's out pointer to `Tracked`,
 * so the object the real device made is registered after the call has filled that pointer. Opening
 * a shared resource does this by hand, because its result is untyped. Queries and settings return
 * the real device's answer, except that `CheckFeatureSupport` first lets the typed UAV load report
 * in `faults_` answer. Arguments are not unwrapped, so resources and class linkages passed in must
 * be ones the real device accepts.
 */
#include "forwarding_device.h"

namespace wgc::test {

// The library makes none of these creations, so they are tracked but never faulted.

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateTexture1D(
    const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture1D** texture1D) {
    // `Tracked` gets the address `texture1D`, not `*texture1D`. C++ does not fix the order in
    // which arguments are evaluated, so reading `*texture1D` here could happen before the real
    // call has written it. The creations below depend on the same form.
    return Tracked(real_->CreateTexture1D(desc, initialData, texture1D), texture1D);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateTexture3D(
    const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture3D** texture3D) {
    return Tracked(real_->CreateTexture3D(desc, initialData, texture3D), texture3D);
}

// `resource` goes to the real device as it came. If resources were ever handed out in wrappers,
// this call and the depth stencil one would have to unwrap them first.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateRenderTargetView(
    ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc, ID3D11RenderTargetView** rtView) {
    return Tracked(real_->CreateRenderTargetView(resource, desc, rtView), rtView);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateDepthStencilView(
    ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc, ID3D11DepthStencilView** depthStencilView) {
    return Tracked(real_->CreateDepthStencilView(resource, desc, depthStencilView), depthStencilView);
}

// Direct3D checks the element descriptions against the input signature in the bytecode, so a
// mismatch comes back as the real device's failure code, passed through `Tracked`.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateInputLayout(
    const D3D11_INPUT_ELEMENT_DESC* inputElementDescs, UINT numElements, const void* shaderBytecodeWithInputSignature,
    SIZE_T bytecodeLength, ID3D11InputLayout** inputLayout) {
    return Tracked(
        real_->CreateInputLayout(
            inputElementDescs, numElements, shaderBytecodeWithInputSignature, bytecodeLength, inputLayout),
        inputLayout);
}

// `classLinkage` may be null. When it is not, it must belong to the real device, as one from
// `CreateClassLinkage` below does. The other shader stages here follow the same rule.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateVertexShader(
    const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
    ID3D11VertexShader** vertexShader) {
    return Tracked(real_->CreateVertexShader(shaderBytecode, bytecodeLength, classLinkage, vertexShader), vertexShader);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateGeometryShader(
    const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
    ID3D11GeometryShader** geometryShader) {
    return Tracked(
        real_->CreateGeometryShader(shaderBytecode, bytecodeLength, classLinkage, geometryShader), geometryShader);
}

// The result has the same interface type as that of `CreateGeometryShader`, so both kinds of
// geometry shader are tracked alike.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateGeometryShaderWithStreamOutput(
    const void* shaderBytecode, SIZE_T bytecodeLength, const D3D11_SO_DECLARATION_ENTRY* soDeclaration, UINT numEntries,
    const UINT* bufferStrides, UINT numStrides, UINT rasterizedStream, ID3D11ClassLinkage* classLinkage,
    ID3D11GeometryShader** geometryShader) {
    return Tracked(
        real_->CreateGeometryShaderWithStreamOutput(
            shaderBytecode, bytecodeLength, soDeclaration, numEntries, bufferStrides, numStrides, rasterizedStream,
            classLinkage, geometryShader),
        geometryShader);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreatePixelShader(
    const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
    ID3D11PixelShader** pixelShader) {
    return Tracked(real_->CreatePixelShader(shaderBytecode, bytecodeLength, classLinkage, pixelShader), pixelShader);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateHullShader(
    const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
    ID3D11HullShader** hullShader) {
    return Tracked(real_->CreateHullShader(shaderBytecode, bytecodeLength, classLinkage, hullShader), hullShader);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateDomainShader(
    const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
    ID3D11DomainShader** domainShader) {
    return Tracked(real_->CreateDomainShader(shaderBytecode, bytecodeLength, classLinkage, domainShader), domainShader);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateClassLinkage(ID3D11ClassLinkage** linkage) {
    return Tracked(real_->CreateClassLinkage(linkage), linkage);
}

// Direct3D 11 may return an existing state object when an identical description is passed again.
// `Tracked` can therefore receive the same pointer twice, here and for the depth stencil,
// rasterizer and sampler states, and two successful calls do not prove two objects.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateBlendState(
    const D3D11_BLEND_DESC* blendStateDesc, ID3D11BlendState** blendState) {
    return Tracked(real_->CreateBlendState(blendStateDesc, blendState), blendState);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateDepthStencilState(
    const D3D11_DEPTH_STENCIL_DESC* depthStencilDesc, ID3D11DepthStencilState** depthStencilState) {
    return Tracked(real_->CreateDepthStencilState(depthStencilDesc, depthStencilState), depthStencilState);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateRasterizerState(
    const D3D11_RASTERIZER_DESC* rasterizerDesc, ID3D11RasterizerState** rasterizerState) {
    return Tracked(real_->CreateRasterizerState(rasterizerDesc, rasterizerState), rasterizerState);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateSamplerState(
    const D3D11_SAMPLER_DESC* samplerDesc, ID3D11SamplerState** samplerState) {
    return Tracked(real_->CreateSamplerState(samplerDesc, samplerState), samplerState);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateQuery(const D3D11_QUERY_DESC* queryDesc, ID3D11Query** query) {
    return Tracked(real_->CreateQuery(queryDesc, query), query);
}

// A predicate is also an `ID3D11Query`, but it is created and tracked through its own type, so it
// does not pass through `CreateQuery`.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CreatePredicate(
    const D3D11_QUERY_DESC* predicateDesc, ID3D11Predicate** predicate) {
    return Tracked(real_->CreatePredicate(predicateDesc, predicate), predicate);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateCounter(
    const D3D11_COUNTER_DESC* counterDesc, ID3D11Counter** counter) {
    return Tracked(real_->CreateCounter(counterDesc, counter), counter);
}

// The real device makes the deferred context, and the real call writes it to the caller's pointer
// before `Tracked` runs.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateDeferredContext(
    UINT contextFlags, ID3D11DeviceContext** deferredContext) {
    return Tracked(real_->CreateDeferredContext(contextFlags, deferredContext), deferredContext);
}

// The caller chooses the interface, so `opened` is a `void**` and its static type does not say
// whether the object is a device child. That has to be asked at run time before it can be tracked.
HRESULT STDMETHODCALLTYPE ForwardingDevice::OpenSharedResource(
    HANDLE resource, REFIID returnedInterface, void** opened) {
    const HRESULT result = real_->OpenSharedResource(resource, returnedInterface, opened);
    // Success alone does not prove there is an object, since `SUCCEEDED` also accepts codes such
    // as S_FALSE. The pointer and what it points to are therefore tested before use.
    if (SUCCEEDED(result) && opened && *opened) {
        ComPtr<ID3D11DeviceChild> child;
        // The cast holds because a COM interface pointer can be used as an `IUnknown` pointer. The
        // query adds a reference that `child` gives up at the end of the block, leaving the
        // caller's own reference as it was. An object that is no device child stays untracked, and
        // the open still succeeds.
        if (SUCCEEDED(static_cast<IUnknown*>(*opened)->QueryInterface(__uuidof(ID3D11DeviceChild), child.put_void()))) {
            faults_->Track(child.get());
        }
    }
    return result;
}

// This is the real answer whatever the typed UAV load report says: that report covers two queries
// made through `CheckFeatureSupport`, not this call.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CheckFormatSupport(DXGI_FORMAT format, UINT* formatSupport) {
    return real_->CheckFormatSupport(format, formatSupport);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CheckMultisampleQualityLevels(
    DXGI_FORMAT format, UINT sampleCount, UINT* numQualityLevels) {
    return real_->CheckMultisampleQualityLevels(format, sampleCount, numQualityLevels);
}

void STDMETHODCALLTYPE ForwardingDevice::CheckCounterInfo(D3D11_COUNTER_INFO* counterInfo) {
    real_->CheckCounterInfo(counterInfo);
}

// The three length pointers carry buffer sizes in and needed sizes out, so they must reach the
// real device unchanged for a caller that asks for sizes first and for strings second.
HRESULT STDMETHODCALLTYPE ForwardingDevice::CheckCounter(
    const D3D11_COUNTER_DESC* desc, D3D11_COUNTER_TYPE* type, UINT* activeCounters, LPSTR name, UINT* nameLength,
    LPSTR units, UINT* unitsLength, LPSTR description, UINT* descriptionLength) {
    return real_->CheckCounter(
        desc, type, activeCounters, name, nameLength, units, unitsLength, description, descriptionLength);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CheckFeatureSupport(
    D3D11_FEATURE feature, void* featureSupportData, UINT featureSupportDataSize) {
    // The test is whether an answer exists, not whether it is a success. An answer of E_INVALIDARG
    // is returned to the caller just as S_OK is, and an empty one falls through to the real
    // device. `real_` is passed rather than this object, so the real query made inside does not
    // come back here.
    if (const auto answer = faults_->TypedUavLoadSupport().Answer(
            real_.get(), feature, featureSupportData, featureSupportDataSize)) {
        return *answer;
    }
    return real_->CheckFeatureSupport(feature, featureSupportData, featureSupportDataSize);
}

// Private data lives on the real device, so code holding that device directly sees the same
// entries as code going through this one.
HRESULT STDMETHODCALLTYPE ForwardingDevice::GetPrivateData(REFGUID guid, UINT* dataSize, void* data) {
    return real_->GetPrivateData(guid, dataSize, data);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::SetPrivateData(REFGUID guid, UINT dataSize, const void* data) {
    return real_->SetPrivateData(guid, dataSize, data);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::SetPrivateDataInterface(REFGUID guid, const IUnknown* data) {
    return real_->SetPrivateDataInterface(guid, data);
}

D3D_FEATURE_LEVEL STDMETHODCALLTYPE ForwardingDevice::GetFeatureLevel() {
    return real_->GetFeatureLevel();
}

UINT STDMETHODCALLTYPE ForwardingDevice::GetCreationFlags() {
    return real_->GetCreationFlags();
}

// The mode is kept by the real device and not here, so `GetExceptionMode` reads back what was set
// through either device.
HRESULT STDMETHODCALLTYPE ForwardingDevice::SetExceptionMode(UINT raiseFlags) {
    return real_->SetExceptionMode(raiseFlags);
}

UINT STDMETHODCALLTYPE ForwardingDevice::GetExceptionMode() {
    return real_->GetExceptionMode();
}

}  // namespace wgc::test
