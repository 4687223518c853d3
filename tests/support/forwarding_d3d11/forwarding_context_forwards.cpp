/*
 * Implements the part of the context that sets state, draws, copies, clears and runs queries by
 * handing each call to the same method of the real context. The bodies read real_ and no other
 * member, so they keep no state here, and whatever they change lives in the real context, where
 * the Get methods later find it. Arguments go down untouched, including nulls, counts and special
 * values, and any result comes back as it is, which leaves validation to Direct3D. A call that
 * should be counted or made to fail has to move out of this group, as its body has no access point
 * for that.
 */
#include "forwarding_context.h"

namespace wgc::test {

// Not counted and never faulted: nothing the tests look at depends on these calls.

HRESULT STDMETHODCALLTYPE ForwardingContext::GetPrivateData(REFGUID guid, UINT* dataSize, void* data) {
    // dataSize goes in as the size of the buffer and comes out as the size of the data, so the
    // caller's own pointer must be passed, not a copy of the number.
    return real_->GetPrivateData(guid, dataSize, data);
}

HRESULT STDMETHODCALLTYPE ForwardingContext::SetPrivateData(REFGUID guid, UINT dataSize, const void* data) {
    // The data is attached to the real context, not to this object, so someone holding the real
    // context directly sees the same entry under the same guid.
    return real_->SetPrivateData(guid, dataSize, data);
}

HRESULT STDMETHODCALLTYPE ForwardingContext::SetPrivateDataInterface(REFGUID guid, const IUnknown* data) {
    // The real context takes a reference on the interface and keeps it until the entry is replaced
    // or the context is destroyed. Storing this wrapper or its device here would therefore prolong
    // its life.
    return real_->SetPrivateDataInterface(guid, data);
}

void STDMETHODCALLTYPE ForwardingContext::VSSetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) {
    // Slots are filled from startSlot upwards: startSlot 2 with numBuffers 3 sets slots 2, 3 and
    // 4, and leaves the others alone. A null entry empties its slot.
    real_->VSSetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::PSSetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) {
    // Direct3D refuses to have a resource bound for reading and writing at once and puts null in
    // the slot instead. That happens in the real context without a return value, so
    // PSGetShaderResources is the way to notice it.
    real_->PSSetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::PSSetShader(
    ID3D11PixelShader* pixelShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) {
    // A null shader switches the stage off. Without class linkage the caller passes null and 0 for
    // the last two arguments, and both go down as they are.
    real_->PSSetShader(pixelShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::PSSetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) {
    real_->PSSetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::VSSetShader(
    ID3D11VertexShader* vertexShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) {
    real_->VSSetShader(vertexShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::DrawIndexed(
    UINT indexCount, UINT startIndexLocation, INT baseVertexLocation) {
    // baseVertexLocation is signed and is added to each index after it is read: index 5 with a
    // base of -2 fetches vertex 3. Keep it an INT all the way through.
    real_->DrawIndexed(indexCount, startIndexLocation, baseVertexLocation);
}

void STDMETHODCALLTYPE ForwardingContext::Draw(UINT vertexCount, UINT startVertexLocation) {
    // Draws are queued, not run, by the time this returns, and there is no result to look at.
    // Errors show up in the debug layer or as a removed device.
    real_->Draw(vertexCount, startVertexLocation);
}

void STDMETHODCALLTYPE ForwardingContext::PSSetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) {
    real_->PSSetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::IASetInputLayout(ID3D11InputLayout* inputLayout) {
    real_->IASetInputLayout(inputLayout);
}

void STDMETHODCALLTYPE ForwardingContext::IASetVertexBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer* const* vertexBuffers, const UINT* strides, const UINT* offsets) {
    // The three arrays run in parallel: entry i of the buffers, strides and offsets describes slot
    // startSlot + i, so all of them need numBuffers entries.
    real_->IASetVertexBuffers(startSlot, numBuffers, vertexBuffers, strides, offsets);
}

void STDMETHODCALLTYPE ForwardingContext::IASetIndexBuffer(ID3D11Buffer* indexBuffer, DXGI_FORMAT format, UINT offset) {
    // The format gives the size of an index, 2 bytes for DXGI_FORMAT_R16_UINT and 4 for
    // DXGI_FORMAT_R32_UINT, while offset is in bytes and not in indices.
    real_->IASetIndexBuffer(indexBuffer, format, offset);
}

void STDMETHODCALLTYPE ForwardingContext::DrawIndexedInstanced(
    UINT indexCountPerInstance, UINT instanceCount, UINT startIndexLocation, INT baseVertexLocation,
    UINT startInstanceLocation) {
    // Five numbers in a row, four of them UINT: swapping two would still compile, so check the
    // order against the interface when editing. With 6 indices and 10 instances the GPU processes
    // 60 indices.
    real_->DrawIndexedInstanced(
        indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation, startInstanceLocation);
}

void STDMETHODCALLTYPE ForwardingContext::DrawInstanced(
    UINT vertexCountPerInstance, UINT instanceCount, UINT startVertexLocation, UINT startInstanceLocation) {
    // The order differs from the indexed form above, which has the signed base vertex between the
    // start index and the start instance.
    real_->DrawInstanced(vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void STDMETHODCALLTYPE ForwardingContext::GSSetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) {
    real_->GSSetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::GSSetShader(
    ID3D11GeometryShader* shader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) {
    real_->GSSetShader(shader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    real_->IASetPrimitiveTopology(topology);
}

void STDMETHODCALLTYPE ForwardingContext::VSSetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) {
    real_->VSSetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::VSSetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) {
    real_->VSSetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::Begin(ID3D11Asynchronous* async) {
    // Opens the measured range for queries that have one. Event and timestamp queries are used
    // with End alone, so End without an earlier Begin is normal.
    real_->Begin(async);
}

void STDMETHODCALLTYPE ForwardingContext::End(ID3D11Asynchronous* async) {
    // Marks the point after which GetData can be polled. The marker is queued with the other
    // commands, so it has to reach the real context in the same order as the work it measures.
    real_->End(async);
}

HRESULT STDMETHODCALLTYPE ForwardingContext::GetData(
    ID3D11Asynchronous* async, void* data, UINT dataSize, UINT getDataFlags) {
    // Callers poll this until it stops returning S_FALSE. Unless D3D11_ASYNC_GETDATA_DONOTFLUSH is
    // set, polling may flush the real context from within, and ForwardingContext::Flush is not
    // involved.
    return real_->GetData(async, data, dataSize, getDataFlags);
}

void STDMETHODCALLTYPE ForwardingContext::SetPredication(ID3D11Predicate* predicate, WINBOOL predicateValue) {
    // A null predicate ends predication. While one is set, the real context may skip draws that
    // were still forwarded from here.
    real_->SetPredication(predicate, predicateValue);
}

void STDMETHODCALLTYPE ForwardingContext::GSSetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) {
    real_->GSSetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::GSSetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) {
    real_->GSSetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::OMSetRenderTargets(
    UINT numViews, ID3D11RenderTargetView* const* renderTargetViews, ID3D11DepthStencilView* depthStencilView) {
    // Replaces the whole set of targets: slots from numViews up are emptied, so numViews 0 with
    // null views unbinds them all.
    real_->OMSetRenderTargets(numViews, renderTargetViews, depthStencilView);
}

void STDMETHODCALLTYPE ForwardingContext::OMSetRenderTargetsAndUnorderedAccessViews(
    UINT numRTVs, ID3D11RenderTargetView* const* renderTargetViews, ID3D11DepthStencilView* depthStencilView,
    UINT uavStartSlot, UINT numUAVs, ID3D11UnorderedAccessView* const* unorderedAccessViews,
    const UINT* uavInitialCounts) {
    // numRTVs may be D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL and numUAVs
    // D3D11_KEEP_UNORDERED_ACCESS_VIEWS, which leave that half of the bindings as it is. Both are
    // 0xffffffff, far beyond the length of any array, and work because nothing here reads the
    // arrays.
    real_->OMSetRenderTargetsAndUnorderedAccessViews(
        numRTVs, renderTargetViews, depthStencilView, uavStartSlot, numUAVs, unorderedAccessViews, uavInitialCounts);
}

void STDMETHODCALLTYPE ForwardingContext::OMSetBlendState(
    ID3D11BlendState* blendState, const FLOAT blendFactor[4], UINT sampleMask) {
    // A null blendState brings back the default blending. The sample mask applies even then, so 0
    // would discard every sample, and 0xffffffff keeps them all.
    real_->OMSetBlendState(blendState, blendFactor, sampleMask);
}

void STDMETHODCALLTYPE ForwardingContext::OMSetDepthStencilState(
    ID3D11DepthStencilState* depthStencilState, UINT stencilRef) {
    real_->OMSetDepthStencilState(depthStencilState, stencilRef);
}

void STDMETHODCALLTYPE ForwardingContext::SOSetTargets(
    UINT numBuffers, ID3D11Buffer* const* soTargets, const UINT* offsets) {
    // An offset of -1, which is 0xffffffff as a UINT, means append after what the buffer already
    // holds, so the offsets must not be range-checked or adjusted on the way.
    real_->SOSetTargets(numBuffers, soTargets, offsets);
}

void STDMETHODCALLTYPE ForwardingContext::DrawAuto() {
    // Takes no counts, because the real context knows how many vertices stream output wrote to the
    // buffer bound as vertex buffer 0.
    real_->DrawAuto();
}

void STDMETHODCALLTYPE ForwardingContext::DrawIndexedInstancedIndirect(
    ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) {
    real_->DrawIndexedInstancedIndirect(bufferForArgs, alignedByteOffsetForArgs);
}

void STDMETHODCALLTYPE ForwardingContext::DrawInstancedIndirect(
    ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) {
    real_->DrawInstancedIndirect(bufferForArgs, alignedByteOffsetForArgs);
}

void STDMETHODCALLTYPE ForwardingContext::DispatchIndirect(ID3D11Buffer* bufferForArgs, UINT alignedByteOffsetForArgs) {
    // The GPU reads the three group counts from the buffer at a byte offset that must be a
    // multiple of 4. The CPU does not see them here, and the call leaves no trace in faults_.
    real_->DispatchIndirect(bufferForArgs, alignedByteOffsetForArgs);
}

void STDMETHODCALLTYPE ForwardingContext::RSSetState(ID3D11RasterizerState* rasterizerState) {
    real_->RSSetState(rasterizerState);
}

void STDMETHODCALLTYPE ForwardingContext::RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) {
    // Sets all viewports at once: with numViewports 1, those set earlier in slots 1 and up are
    // disabled.
    real_->RSSetViewports(numViewports, viewports);
}

void STDMETHODCALLTYPE ForwardingContext::RSSetScissorRects(UINT numRects, const D3D11_RECT* rects) {
    real_->RSSetScissorRects(numRects, rects);
}

void STDMETHODCALLTYPE ForwardingContext::CopySubresourceRegion(
    ID3D11Resource* dstResource, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ, ID3D11Resource* srcResource,
    UINT srcSubresource, const D3D11_BOX* srcBox) {
    // A null srcBox copies the whole source subresource. Right, bottom and back of a box are
    // exclusive, so left 8 and right 24 copy 16 columns, which land at dstX to dstX + 15.
    // Forwarded directly, not by way of CopyResource.
    real_->CopySubresourceRegion(dstResource, dstSubresource, dstX, dstY, dstZ, srcResource, srcSubresource, srcBox);
}

void STDMETHODCALLTYPE ForwardingContext::UpdateSubresource(
    ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* dstBox, const void* srcData, UINT srcRowPitch,
    UINT srcDepthPitch) {
    // srcData is read before the call returns, so the caller may reuse its memory at once. Pitches
    // are in bytes: a tightly packed row of 64 pixels of 4 bytes has a row pitch of 256.
    real_->UpdateSubresource(dstResource, dstSubresource, dstBox, srcData, srcRowPitch, srcDepthPitch);
}

void STDMETHODCALLTYPE ForwardingContext::CopyStructureCount(
    ID3D11Buffer* dstBuffer, UINT dstAlignedByteOffset, ID3D11UnorderedAccessView* srcView) {
    // Writes the hidden counter of an append or counter view as one 4-byte value. It is a GPU
    // copy, so reading it on the CPU takes a staging buffer and a Map.
    real_->CopyStructureCount(dstBuffer, dstAlignedByteOffset, srcView);
}

void STDMETHODCALLTYPE ForwardingContext::ClearRenderTargetView(
    ID3D11RenderTargetView* renderTargetView, const FLOAT colorRGBA[4]) {
    real_->ClearRenderTargetView(renderTargetView, colorRGBA);
}

void STDMETHODCALLTYPE ForwardingContext::ClearUnorderedAccessViewUint(
    ID3D11UnorderedAccessView* unorderedAccessView, const UINT values[4]) {
    // Not interchangeable with the float version below: this one writes bits as given, so 1 stays
    // 1, whereas 1.0f in a 32-bit float format is stored as 0x3f800000.
    real_->ClearUnorderedAccessViewUint(unorderedAccessView, values);
}

void STDMETHODCALLTYPE ForwardingContext::ClearUnorderedAccessViewFloat(
    ID3D11UnorderedAccessView* unorderedAccessView, const FLOAT values[4]) {
    real_->ClearUnorderedAccessViewFloat(unorderedAccessView, values);
}

void STDMETHODCALLTYPE ForwardingContext::ClearDepthStencilView(
    ID3D11DepthStencilView* depthStencilView, UINT clearFlags, FLOAT depth, UINT8 stencil) {
    // clearFlags picks what is cleared. With D3D11_CLEAR_DEPTH alone the stencil argument is
    // ignored and the stencil contents remain.
    real_->ClearDepthStencilView(depthStencilView, clearFlags, depth, stencil);
}

void STDMETHODCALLTYPE ForwardingContext::GenerateMips(ID3D11ShaderResourceView* shaderResourceView) {
    // Fills the smaller levels from the largest one in the view, so it has to come after the
    // commands that write that level.
    real_->GenerateMips(shaderResourceView);
}

void STDMETHODCALLTYPE ForwardingContext::SetResourceMinLOD(ID3D11Resource* resource, FLOAT minLOD) {
    real_->SetResourceMinLOD(resource, minLOD);
}

FLOAT STDMETHODCALLTYPE ForwardingContext::GetResourceMinLOD(ID3D11Resource* resource) {
    // Reads back what SetResourceMinLOD stored. The two must go to the same context for the answer
    // to make sense.
    return real_->GetResourceMinLOD(resource);
}

void STDMETHODCALLTYPE ForwardingContext::ResolveSubresource(
    ID3D11Resource* dstResource, UINT dstSubresource, ID3D11Resource* srcResource, UINT srcSubresource,
    DXGI_FORMAT format) {
    real_->ResolveSubresource(dstResource, dstSubresource, srcResource, srcSubresource, format);
}

void STDMETHODCALLTYPE ForwardingContext::ExecuteCommandList(
    ID3D11CommandList* commandList, WINBOOL restoreContextState) {
    // With restoreContextState FALSE the real context is left in its default state afterwards, so
    // the caller must bind everything again before the next draw or dispatch.
    real_->ExecuteCommandList(commandList, restoreContextState);
}

void STDMETHODCALLTYPE ForwardingContext::HSSetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) {
    // Each shader stage has its own slots, so views bound for the hull stage are not visible to
    // the domain, pixel or compute stages and need a call of their own.
    real_->HSSetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::HSSetShader(
    ID3D11HullShader* hullShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) {
    real_->HSSetShader(hullShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::HSSetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) {
    real_->HSSetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::HSSetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) {
    real_->HSSetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::DSSetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) {
    real_->DSSetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::DSSetShader(
    ID3D11DomainShader* domainShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) {
    real_->DSSetShader(domainShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::DSSetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) {
    real_->DSSetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::DSSetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) {
    real_->DSSetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::CSSetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* shaderResourceViews) {
    real_->CSSetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::CSSetUnorderedAccessViews(
    UINT startSlot, UINT numUAVs, ID3D11UnorderedAccessView* const* unorderedAccessViews,
    const UINT* uavInitialCounts) {
    // uavInitialCounts holds one entry per view and matters for append, consume and counter views;
    // -1 keeps the present hidden counter. These compute slots are separate from the ones set
    // along with the render targets.
    real_->CSSetUnorderedAccessViews(startSlot, numUAVs, unorderedAccessViews, uavInitialCounts);
}

void STDMETHODCALLTYPE ForwardingContext::CSSetShader(
    ID3D11ComputeShader* computeShader, ID3D11ClassInstance* const* classInstances, UINT numClassInstances) {
    real_->CSSetShader(computeShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::CSSetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) {
    real_->CSSetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::CSSetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer* const* constantBuffers) {
    real_->CSSetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

D3D11_DEVICE_CONTEXT_TYPE STDMETHODCALLTYPE ForwardingContext::GetType() {
    return real_->GetType();
}

UINT STDMETHODCALLTYPE ForwardingContext::GetContextFlags() {
    return real_->GetContextFlags();
}

HRESULT STDMETHODCALLTYPE ForwardingContext::FinishCommandList(
    WINBOOL restoreDeferredContextState, ID3D11CommandList** commandList) {
    // Meant for deferred contexts. An immediate one answers DXGI_ERROR_INVALID_CALL, and that
    // comes back to the caller as a genuine Direct3D error, not an injected one.
    return real_->FinishCommandList(restoreDeferredContextState, commandList);
}

}  // namespace wgc::test
