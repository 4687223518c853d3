/*
 * Implements the read side of the context by asking the real context what is bound at the moment.
 * Bindings are not cached in the wrapper, so the answers also cover changes the runtime made for
 * itself and changes made directly on the real context. The real context takes the reference on
 * each interface it returns, so the forwards add none and the caller releases it once. What comes
 * out can go straight back into the matching Set methods, which is how state is saved and restored
 * around a piece of work.
 */
#include "forwarding_context.h"

namespace wgc::test {

// Not counted and never faulted; what they hand out is the real objects bound to the real context.

void STDMETHODCALLTYPE ForwardingContext::VSGetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) {
    // Empty slots come back as null, so a caller must check each entry before using or releasing
    // it. Asking for slots 0 to 3 with two buffers bound gives two pointers and two nulls.
    real_->VSGetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::PSGetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) {
    // After a resource has been bound for writing, its slot here may read null although the caller
    // once set it, since Direct3D resolves such conflicts by unbinding the view.
    real_->PSGetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::PSGetShader(
    ID3D11PixelShader** pixelShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) {
    // classInstances needs room for as many entries as numClassInstances says on entry. The shader
    // and each instance returned carry a reference of their own.
    real_->PSGetShader(pixelShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::PSGetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) {
    real_->PSGetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::VSGetShader(
    ID3D11VertexShader** vertexShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) {
    real_->VSGetShader(vertexShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::PSGetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) {
    real_->PSGetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::IAGetInputLayout(ID3D11InputLayout** inputLayout) {
    // Gives null when no layout is set, which is a valid state and can be passed back to
    // IASetInputLayout as it is.
    real_->IAGetInputLayout(inputLayout);
}

void STDMETHODCALLTYPE ForwardingContext::IAGetVertexBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer** vertexBuffers, UINT* strides, UINT* offsets) {
    // Strides and offsets are plain numbers that match the buffers by position. All three are
    // needed to restore the slots, but only the buffers need a release.
    real_->IAGetVertexBuffers(startSlot, numBuffers, vertexBuffers, strides, offsets);
}

void STDMETHODCALLTYPE ForwardingContext::IAGetIndexBuffer(
    ID3D11Buffer** indexBuffer, DXGI_FORMAT* format, UINT* offset) {
    real_->IAGetIndexBuffer(indexBuffer, format, offset);
}

void STDMETHODCALLTYPE ForwardingContext::GSGetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) {
    real_->GSGetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::GSGetShader(
    ID3D11GeometryShader** geometryShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) {
    real_->GSGetShader(geometryShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) {
    // A plain value, so there is nothing to release.
    real_->IAGetPrimitiveTopology(topology);
}

void STDMETHODCALLTYPE ForwardingContext::VSGetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) {
    real_->VSGetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::VSGetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) {
    real_->VSGetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::GetPredication(ID3D11Predicate** predicate, WINBOOL* predicateValue) {
    // Predicate and value belong together: the value tells which outcome of the predicate
    // suppresses drawing, so saving one without the other loses the state.
    real_->GetPredication(predicate, predicateValue);
}

void STDMETHODCALLTYPE ForwardingContext::GSGetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) {
    real_->GSGetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::GSGetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) {
    real_->GSGetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::OMGetRenderTargets(
    UINT numViews, ID3D11RenderTargetView** renderTargetViews, ID3D11DepthStencilView** depthStencilView) {
    // A view returned here keeps its texture alive. Code that resizes a swap chain must release
    // such views first, or ResizeBuffers fails.
    real_->OMGetRenderTargets(numViews, renderTargetViews, depthStencilView);
}

void STDMETHODCALLTYPE ForwardingContext::OMGetRenderTargetsAndUnorderedAccessViews(
    UINT numRTVs, ID3D11RenderTargetView** renderTargetViews, ID3D11DepthStencilView** depthStencilView,
    UINT uavStartSlot, UINT numUAVs, ID3D11UnorderedAccessView** unorderedAccessViews) {
    // uavStartSlot is counted in the slots that render targets and unordered access views share in
    // the output stage. With two render targets bound, the first free slot for a view is 2.
    real_->OMGetRenderTargetsAndUnorderedAccessViews(
        numRTVs, renderTargetViews, depthStencilView, uavStartSlot, numUAVs, unorderedAccessViews);
}

void STDMETHODCALLTYPE ForwardingContext::OMGetBlendState(
    ID3D11BlendState** blendState, FLOAT blendFactor[4], UINT* sampleMask) {
    // Only the state object carries a reference. The blend factor is written to four floats of the
    // caller's, so the array must really have four.
    real_->OMGetBlendState(blendState, blendFactor, sampleMask);
}

void STDMETHODCALLTYPE ForwardingContext::OMGetDepthStencilState(
    ID3D11DepthStencilState** depthStencilState, UINT* stencilRef) {
    real_->OMGetDepthStencilState(depthStencilState, stencilRef);
}

void STDMETHODCALLTYPE ForwardingContext::SOGetTargets(UINT numBuffers, ID3D11Buffer** soTargets) {
    // Returns the buffers but not their offsets. To go on writing where the buffers left off, a
    // caller restoring them passes -1 as each offset to SOSetTargets.
    real_->SOGetTargets(numBuffers, soTargets);
}

void STDMETHODCALLTYPE ForwardingContext::RSGetState(ID3D11RasterizerState** rasterizerState) {
    real_->RSGetState(rasterizerState);
}

void STDMETHODCALLTYPE ForwardingContext::RSGetViewports(UINT* numViewports, D3D11_VIEWPORT* viewports) {
    // numViewports must be set on entry to the capacity of the array. With a null array the real
    // context just writes the number bound, so a caller can ask for the count, allocate, and call
    // again.
    real_->RSGetViewports(numViewports, viewports);
}

void STDMETHODCALLTYPE ForwardingContext::RSGetScissorRects(UINT* numRects, D3D11_RECT* rects) {
    // Follows the same two-step use as the viewports. Rectangles are returned even if the
    // rasterizer state has scissoring turned off.
    real_->RSGetScissorRects(numRects, rects);
}

void STDMETHODCALLTYPE ForwardingContext::HSGetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) {
    real_->HSGetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::HSGetShader(
    ID3D11HullShader** hullShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) {
    // Null when tessellation is off, which is the usual case, so callers must allow for it here
    // and in DSGetShader.
    real_->HSGetShader(hullShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::HSGetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) {
    real_->HSGetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::HSGetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) {
    real_->HSGetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::DSGetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) {
    real_->DSGetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::DSGetShader(
    ID3D11DomainShader** domainShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) {
    real_->DSGetShader(domainShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::DSGetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) {
    real_->DSGetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::DSGetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) {
    real_->DSGetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

void STDMETHODCALLTYPE ForwardingContext::CSGetShaderResources(
    UINT startSlot, UINT numViews, ID3D11ShaderResourceView** shaderResourceViews) {
    real_->CSGetShaderResources(startSlot, numViews, shaderResourceViews);
}

void STDMETHODCALLTYPE ForwardingContext::CSGetUnorderedAccessViews(
    UINT startSlot, UINT numUAVs, ID3D11UnorderedAccessView** unorderedAccessViews) {
    // The hidden counters are not part of the answer. When views are put back with
    // CSSetUnorderedAccessViews, an initial count of -1 keeps the counter where it was.
    real_->CSGetUnorderedAccessViews(startSlot, numUAVs, unorderedAccessViews);
}

void STDMETHODCALLTYPE ForwardingContext::CSGetShader(
    ID3D11ComputeShader** computeShader, ID3D11ClassInstance** classInstances, UINT* numClassInstances) {
    // Reports the compute shader alone; its views, samplers and constant buffers sit in separate
    // slots, so saving the whole stage takes all five CSGet calls.
    real_->CSGetShader(computeShader, classInstances, numClassInstances);
}

void STDMETHODCALLTYPE ForwardingContext::CSGetSamplers(
    UINT startSlot, UINT numSamplers, ID3D11SamplerState** samplers) {
    real_->CSGetSamplers(startSlot, numSamplers, samplers);
}

void STDMETHODCALLTYPE ForwardingContext::CSGetConstantBuffers(
    UINT startSlot, UINT numBuffers, ID3D11Buffer** constantBuffers) {
    real_->CSGetConstantBuffers(startSlot, numBuffers, constantBuffers);
}

}  // namespace wgc::test
