/*
 * Puts a COM object with the whole ID3D11DeviceContext interface in front of a real context, so
 * that chosen calls can be watched or made to fail while real Direct3D work still runs. A call
 * arrives here and goes on to real_. A small group of overrides may also use the shared
 * D3D11Faults object and the mappings kept per context, while the two large groups use real_ alone
 * and pass arguments and results through unchanged. Because nothing is wrapped or unwrapped on
 * that path, callers must pass resources, views, shaders and states that the real context accepts.
 */
#pragma once

#include "com_ptr.h"
#include "d3d11_faults.h"
#include "padded_mappings.h"

#include <d3d11.h>

#include <atomic>
#include <memory>

namespace wgc::test {

// A forward declaration is enough here because the class below stores just a reference to the
// device. It also lets the device's header include this one without a cycle; code that calls into
// the device needs the full type.
class ForwardingDevice;

// The immediate context of a ForwardingDevice, forwarding every call to the real
// immediate context. It is part of its device, as in Direct3D: it counts its own
// references and holds one on the device while any are held.
class ForwardingContext final : public ID3D11DeviceContext {
public:
    // Takes the real context and the faults object by value, so the caller decides whether to copy
    // or move its own handle in. No reference is counted yet: references_ starts at 0, unlike many
    // COM objects, which are born holding one for their creator. The device must outlive this
    // object, as it is kept by plain reference.
    ForwardingContext(
        ForwardingDevice& device, ComPtr<ID3D11DeviceContext> real, std::shared_ptr<D3D11Faults> faults) noexcept;
    // A copy would need a reference count and mappings of its own in front of the same real
    // context, and callers compare COM objects by address, so one device's context has to stay one
    // object.
    ForwardingContext(const ForwardingContext&) = delete;
    ForwardingContext& operator=(const ForwardingContext&) = delete;

    // A plain forward would give out the real context's own pointer, and calls made through it
    // would bypass this object. The class derives from ID3D11DeviceContext alone, so it has no
    // vtable to offer for ID3D11DeviceContext1 or later.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The move of references_ from 0 to 1 is the one that matters to the device. Two AddRef calls
    // take the count 0, 1, 2, yet the device gains a single reference.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // Going from 1 to 0 gives back the reference on the device. As the context is part of that
    // device, this may end the life of both, so no member may be touched after the device has been
    // let go.
    ULONG STDMETHODCALLTYPE Release() override;

    // Counted, logged or faulted (forwarding_context.cpp).
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override;
    // The HRESULT tells the caller whether mappedResource may be used at all. A failure is normal
    // in some uses: with D3D11_MAP_FLAG_DO_NOT_WAIT a resource still in use by the GPU gives
    // DXGI_ERROR_WAS_STILL_DRAWING.
    HRESULT STDMETHODCALLTYPE Map(
        ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
        D3D11_MAPPED_SUBRESOURCE* mappedResource) override;
    // Ends the mapping that Map began for the same resource and subresource pair, after which the
    // mapped pointer is dead. Map and Unmap have to be changed together, since a caller holds the
    // result of one until it calls the other.
    void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) override;
    // The counts are thread groups, not threads: Dispatch(8, 4, 1) starts 32 groups, each of the
    // size declared in the shader. DispatchIndirect sits in the plain group below, so it does not
    // pass through this method.
    void STDMETHODCALLTYPE Dispatch(UINT threadGroupCountX, UINT threadGroupCountY, UINT threadGroupCountZ) override;
    // Copies a whole resource. Partial copies go through CopySubresourceRegion, a plain forward,
    // and are not seen here.
    void STDMETHODCALLTYPE CopyResource(ID3D11Resource* dstResource, ID3D11Resource* srcResource) override;
    // Unbinds everything from the real context, so the state queries report defaults afterwards.
    // It has no effect on reference counts held on this object.
    void STDMETHODCALLTYPE ClearState() override;
    // Covers flushes asked for by the caller. Those the runtime makes for itself happen inside the
    // real context and do not come through this override.
    void STDMETHODCALLTYPE Flush() override;

    // Plain forwards, in the order of the interface (forwarding_context_forwards.cpp).
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* dataSize, void* data) override;
    // The order of declarations in this class is for readers. The vtable slots come from
    // ID3D11DeviceContext, and override makes the compiler reject a signature that drifts from the
    // interface, which would otherwise leave the slot unfilled.
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT dataSize, const void* data) override;
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override;
    // The setters take arrays of pointers that the caller owns; the array has to stay valid for
    // the length of the call, and the real context sees the same address.
    void STDMETHODCALLTYPE VSSetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) override;
    void STDMETHODCALLTYPE PSSetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) override;
    void STDMETHODCALLTYPE PSSetShader(
        ID3D11PixelShader* pixelShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) override;
    void STDMETHODCALLTYPE PSSetSamplers(
        UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE VSSetShader(
        ID3D11VertexShader* vertexShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) override;
    void STDMETHODCALLTYPE DrawIndexed(UINT indexCount, UINT startIndexLocation, INT baseVertexLocation) override;
    void STDMETHODCALLTYPE Draw(UINT vertexCount, UINT startVertexLocation) override;
    void STDMETHODCALLTYPE PSSetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) override;
    void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* inputLayout) override;
    void STDMETHODCALLTYPE IASetVertexBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer* const* vertexBuffers, const UINT* strides,
        const UINT* offsets) override;
    void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* indexBuffer, DXGI_FORMAT format, UINT offset) override;
    void STDMETHODCALLTYPE DrawIndexedInstanced(
        UINT indexCountPerInstance, UINT instanceCount, UINT startIndexLocation, INT baseVertexLocation,
        UINT startInstanceLocation) override;
    void STDMETHODCALLTYPE DrawInstanced(
        UINT vertexCountPerInstance, UINT instanceCount, UINT startVertexLocation, UINT startInstanceLocation) override;
    void STDMETHODCALLTYPE GSSetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) override;
    void STDMETHODCALLTYPE GSSetShader(
        ID3D11GeometryShader* shader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) override;
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void STDMETHODCALLTYPE VSSetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) override;
    void STDMETHODCALLTYPE VSSetSamplers(
        UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* async) override;
    void STDMETHODCALLTYPE End(ID3D11Asynchronous* async) override;
    // One of the few calls in this group with a result, which has to reach the caller exactly:
    // S_FALSE means the data is not ready yet, though SUCCEEDED accepts it.
    HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* async, void* data, UINT dataSize, UINT getDataFlags) override;
    // WINBOOL is the MinGW-w64 spelling of the Windows BOOL, an int and not a C++ bool. The type
    // must match the header's for the override to hold.
    void STDMETHODCALLTYPE SetPredication(ID3D11Predicate* predicate, WINBOOL predicateValue) override;
    void STDMETHODCALLTYPE GSSetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) override;
    void STDMETHODCALLTYPE GSSetSamplers(
        UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE OMSetRenderTargets(
        UINT numViews, ID3D11RenderTargetView* const* renderTargetViews,
        ID3D11DepthStencilView* depthStencilView) override;
    // numRTVs and numUAVs may hold special keep-what-is-bound values instead of array lengths, so
    // code added here must not loop over the arrays by these counts without checking for them.
    void STDMETHODCALLTYPE OMSetRenderTargetsAndUnorderedAccessViews(
        UINT numRTVs, ID3D11RenderTargetView* const* renderTargetViews, ID3D11DepthStencilView* depthStencilView,
        UINT uavStartSlot, UINT numUAVs, ID3D11UnorderedAccessView* const* unorderedAccessViews,
        const UINT* uavInitialCounts) override;
    // The [4] is documentation for readers: the parameter is a pointer, and null is a legal blend
    // factor in Direct3D that stands for 1, 1, 1, 1.
    void STDMETHODCALLTYPE OMSetBlendState(
        ID3D11BlendState* blendState, const FLOAT blendFactor[4], UINT sampleMask) override;
    void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* depthStencilState, UINT stencilRef) override;
    void STDMETHODCALLTYPE SOSetTargets(UINT numBuffers, ID3D11Buffer* const* soTargets, const UINT* offsets) override;
    void STDMETHODCALLTYPE DrawAuto() override;
    void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(
        ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) override;
    void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) override;
    void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) override;
    void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* rasterizerState) override;
    void STDMETHODCALLTYPE RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) override;
    void STDMETHODCALLTYPE RSSetScissorRects(UINT numRects, const D3D11_RECT* rects) override;
    void STDMETHODCALLTYPE CopySubresourceRegion(
        ID3D11Resource* dstResource, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ, ID3D11Resource* srcResource,
        UINT srcSubresource, const D3D11_BOX* srcBox) override;
    void STDMETHODCALLTYPE UpdateSubresource(
        ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* dstBox, const void* srcData,
        UINT srcRowPitch, UINT srcDepthPitch) override;
    void STDMETHODCALLTYPE CopyStructureCount(
        ID3D11Buffer* dstBuffer, UINT dstAlignedByteOffset, ID3D11UnorderedAccessView* srcView) override;
    void STDMETHODCALLTYPE ClearRenderTargetView(
        ID3D11RenderTargetView* renderTargetView, const FLOAT colorRGBA[4]) override;
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(
        ID3D11UnorderedAccessView* unorderedAccessView, const UINT values[4]) override;
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(
        ID3D11UnorderedAccessView* unorderedAccessView, const FLOAT values[4]) override;
    void STDMETHODCALLTYPE ClearDepthStencilView(
        ID3D11DepthStencilView* depthStencilView, UINT clearFlags, FLOAT depth, UINT8 stencil) override;
    void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* shaderResourceView) override;
    void STDMETHODCALLTYPE SetResourceMinLOD(ID3D11Resource* resource, FLOAT minLOD) override;
    FLOAT STDMETHODCALLTYPE GetResourceMinLOD(ID3D11Resource* resource) override;
    void STDMETHODCALLTYPE ResolveSubresource(
        ID3D11Resource* dstResource, UINT dstSubresource, ID3D11Resource* srcResource, UINT srcSubresource,
        DXGI_FORMAT format) override;
    // Work recorded in a command list is replayed inside the real context. The copies and
    // dispatches in it do not come back through CopyResource or Dispatch of this class.
    void STDMETHODCALLTYPE ExecuteCommandList(ID3D11CommandList* commandList, WINBOOL restoreContextState) override;
    void STDMETHODCALLTYPE HSSetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) override;
    void STDMETHODCALLTYPE HSSetShader(
        ID3D11HullShader* hullShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) override;
    void STDMETHODCALLTYPE HSSetSamplers(
        UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE HSSetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) override;
    void STDMETHODCALLTYPE DSSetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) override;
    void STDMETHODCALLTYPE DSSetShader(
        ID3D11DomainShader* domainShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) override;
    void STDMETHODCALLTYPE DSSetSamplers(
        UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE DSSetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) override;
    void STDMETHODCALLTYPE CSSetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) override;
    void STDMETHODCALLTYPE CSSetUnorderedAccessViews(
        UINT startSlot, UINT numUAVs, ID3D11UnorderedAccessView* const* unorderedAccessViews,
        const UINT* uavInitialCounts) override;
    void STDMETHODCALLTYPE CSSetShader(
        ID3D11ComputeShader* computeShader, ID3D11ClassInstance* const* classInstances,
        UINT numClassInstances) override;
    void STDMETHODCALLTYPE CSSetSamplers(
        UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE CSSetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) override;
    // Answered by the real context, so the wrapper reports the type of whatever context it was
    // given.
    D3D11_DEVICE_CONTEXT_TYPE STDMETHODCALLTYPE GetType() override;
    UINT STDMETHODCALLTYPE GetContextFlags() override;
    HRESULT STDMETHODCALLTYPE FinishCommandList(
        WINBOOL restoreDeferredContextState, ID3D11CommandList** commandList) override;

    // The state queries, in the order of the interface (forwarding_context_queries.cpp).
    void STDMETHODCALLTYPE VSGetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) override;
    // The out arrays belong to the caller and need room for the requested number of entries. Each
    // interface written there carries a reference that the caller must release.
    void STDMETHODCALLTYPE PSGetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) override;
    // numClassInstances is read and written: it brings the capacity of classInstances in and takes
    // the number of instances out, so it has to be set before the call.
    void STDMETHODCALLTYPE PSGetShader(
        ID3D11PixelShader** pixelShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override;
    void STDMETHODCALLTYPE PSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;
    void STDMETHODCALLTYPE VSGetShader(
        ID3D11VertexShader** vertexShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override;
    void STDMETHODCALLTYPE PSGetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) override;
    void STDMETHODCALLTYPE IAGetInputLayout(ID3D11InputLayout** inputLayout) override;
    void STDMETHODCALLTYPE IAGetVertexBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer** vertexBuffers, UINT* strides, UINT* offsets) override;
    void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D11Buffer** indexBuffer, DXGI_FORMAT* format, UINT* offset) override;
    void STDMETHODCALLTYPE GSGetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) override;
    void STDMETHODCALLTYPE GSGetShader(
        ID3D11GeometryShader** geometryShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override;
    void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) override;
    void STDMETHODCALLTYPE VSGetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) override;
    void STDMETHODCALLTYPE VSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;
    void STDMETHODCALLTYPE GetPredication(ID3D11Predicate** predicate, WINBOOL* predicateValue) override;
    void STDMETHODCALLTYPE GSGetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) override;
    void STDMETHODCALLTYPE GSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;
    void STDMETHODCALLTYPE OMGetRenderTargets(
        UINT numViews, ID3D11RenderTargetView** renderTargetViews, ID3D11DepthStencilView** depthStencilView) override;
    void STDMETHODCALLTYPE OMGetRenderTargetsAndUnorderedAccessViews(
        UINT numRTVs, ID3D11RenderTargetView** renderTargetViews, ID3D11DepthStencilView** depthStencilView,
        UINT uavStartSlot, UINT numUAVs, ID3D11UnorderedAccessView** unorderedAccessViews) override;
    void STDMETHODCALLTYPE OMGetBlendState(
        ID3D11BlendState** blendState, FLOAT blendFactor[4], UINT* sampleMask) override;
    void STDMETHODCALLTYPE OMGetDepthStencilState(
        ID3D11DepthStencilState** depthStencilState, UINT* stencilRef) override;
    void STDMETHODCALLTYPE SOGetTargets(UINT numBuffers, ID3D11Buffer** soTargets) override;
    void STDMETHODCALLTYPE RSGetState(ID3D11RasterizerState** rasterizerState) override;
    // The count works both ways, as in the shader queries, but what comes back is plain structures
    // with nothing to release.
    void STDMETHODCALLTYPE RSGetViewports(UINT* numViewports, D3D11_VIEWPORT* viewports) override;
    void STDMETHODCALLTYPE RSGetScissorRects(UINT* numRects, D3D11_RECT* rects) override;
    void STDMETHODCALLTYPE HSGetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) override;
    void STDMETHODCALLTYPE HSGetShader(
        ID3D11HullShader** hullShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override;
    void STDMETHODCALLTYPE HSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;
    void STDMETHODCALLTYPE HSGetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) override;
    void STDMETHODCALLTYPE DSGetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) override;
    void STDMETHODCALLTYPE DSGetShader(
        ID3D11DomainShader** domainShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override;
    void STDMETHODCALLTYPE DSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;
    void STDMETHODCALLTYPE DSGetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) override;
    void STDMETHODCALLTYPE CSGetShaderResources(
        UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) override;
    void STDMETHODCALLTYPE CSGetUnorderedAccessViews(
        UINT startSlot, UINT numUAVs, ID3D11UnorderedAccessView** unorderedAccessViews) override;
    void STDMETHODCALLTYPE CSGetShader(
        ID3D11ComputeShader** computeShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) override;
    void STDMETHODCALLTYPE CSGetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) override;
    void STDMETHODCALLTYPE CSGetConstantBuffers(
        UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) override;

private:
    // Not a ComPtr, because a counted reference held for the whole life of the context would form
    // a cycle with the device it is part of, and neither would be freed. The counted one comes and
    // goes with references_.
    ForwardingDevice& device_;
    // Must not be null: the forwards call through it without a check. The ComPtr keeps the real
    // context alive for as long as this object exists, whatever the count in references_.
    ComPtr<ID3D11DeviceContext> real_;
    // Shared ownership, so the object stays valid for this context even if whoever passed it in
    // lets go first.
    std::shared_ptr<D3D11Faults> faults_;
    // Belongs to this context and lasts from one call to the next, which a mapping needs as it
    // spans two. Declared after real_, so it is destroyed before the real context is released.
    PaddedMappings paddedMappings_;
    // Atomic because COM references may be taken and dropped on different threads, even though
    // calls on an immediate context have to be kept to one thread at a time.
    std::atomic<ULONG> references_{0};
};

}  // namespace wgc::test
