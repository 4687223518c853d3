#include "forwarding_context.h"

#include "forwarding_device.h"

#include <utility>

namespace wgc::test {

ForwardingContext::ForwardingContext(
    ForwardingDevice& device, ComPtr<ID3D11DeviceContext> real, std::shared_ptr<D3D11Faults> faults) noexcept
    : device_(device), real_(std::move(real)), faults_(std::move(faults)) {}

// ID3D11DeviceContext1 and the other later interfaces come from the real context and
// so bypass the wrapper: the library uses none of them, and a test that faults a call
// reaches it through ID3D11DeviceContext.
HRESULT STDMETHODCALLTYPE ForwardingContext::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    // Answered by the wrapper itself, because handing out the real context here would let later
    // calls go uncounted.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(ID3D11DeviceChild) || iid == __uuidof(ID3D11DeviceContext)) {
        AddRef();
        *object = static_cast<ID3D11DeviceContext*>(this);
        return S_OK;
    }
    return real_->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE ForwardingContext::AddRef() {
    const ULONG references = ++references_;
    // All references to the context together hold one on the device: taken when the count goes
    // from 0 to 1, returned when it falls back to 0.
    if (references == 1) device_.AddRef();
    return references;
}

ULONG STDMETHODCALLTYPE ForwardingContext::Release() {
    const ULONG references = --references_;
    // This may drop the device's last reference, so the result comes from a local and no member is
    // read afterwards.
    if (references == 0) device_.Release();
    return references;
}

void STDMETHODCALLTYPE ForwardingContext::GetDevice(ID3D11Device** device) {
    device_.AddRef();
    *device = &device_;
}

HRESULT STDMETHODCALLTYPE ForwardingContext::Map(
    ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
    D3D11_MAPPED_SUBRESOURCE* mappedResource) {
    const auto fault = faults_->Record(D3D11Call::Map, resource);
    // The real resource is not mapped in this case, so the caller owes no Unmap.
    if (fault && fault->kind == Fault::Kind::FailWith) {
        if (mappedResource) *mappedResource = {};
        return fault->result;
    }
    const HRESULT result = real_->Map(resource, subresource, mapType, mapFlags, mappedResource);
    if (FAILED(result) || !fault || !mappedResource) return result;
    if (fault->kind == Fault::Kind::NoData) {
        // The real mapping stays open and the call still reports success, so an Unmap remains due.
        mappedResource->pData = nullptr;
        return result;
    }
    // Only PaddedRows is left here, since Inject accepts no other kind for Map.
    const HRESULT padded = paddedMappings_.Open(resource, subresource, mapType, fault->rowPadding, *mappedResource);
    if (FAILED(padded)) {
        // The caller sees a failed Map and will not call Unmap, so the real mapping is undone
        // here.
        real_->Unmap(resource, subresource);
        *mappedResource = {};
    }
    return padded;
}

void STDMETHODCALLTYPE ForwardingContext::Unmap(ID3D11Resource* resource, UINT subresource) {
    faults_->Record(D3D11Call::Unmap, resource);
    // Closed while the real mapping still exists; the call is made for unpadded mappings too.
    paddedMappings_.Close(resource, subresource);
    real_->Unmap(resource, subresource);
}

void STDMETHODCALLTYPE ForwardingContext::Dispatch(
    UINT threadGroupCountX, UINT threadGroupCountY, UINT threadGroupCountZ) {
    faults_->Record(D3D11Call::Dispatch);
    faults_->TypedUavLoadSupport().HoldDispatchToReport(real_.get());
    real_->Dispatch(threadGroupCountX, threadGroupCountY, threadGroupCountZ);
}

void STDMETHODCALLTYPE ForwardingContext::CopyResource(ID3D11Resource* dstResource, ID3D11Resource* srcResource) {
    // The returned fault can be ignored here, as in the other void calls, because Inject refuses
    // to plan one for them.
    faults_->Record(D3D11Call::CopyResource, dstResource);
    real_->CopyResource(dstResource, srcResource);
}

void STDMETHODCALLTYPE ForwardingContext::ClearState() {
    faults_->Record(D3D11Call::ClearState);
    real_->ClearState();
}

void STDMETHODCALLTYPE ForwardingContext::Flush() {
    faults_->Record(D3D11Call::Flush);
    real_->Flush();
}

}  // namespace wgc::test
