#include "forwarding_device.h"

#include <utility>

namespace wgc::test {

// Members are initialised in the order the class declares them, so faults_ is already filled when
// context_ receives it. The argument here is the member, not the parameter, which has been moved
// from by then.
ForwardingDevice::ForwardingDevice(
    ComPtr<ID3D11Device> real, ComPtr<ID3D11DeviceContext> realContext, std::shared_ptr<D3D11Faults> faults) noexcept
    : real_(std::move(real)), faults_(std::move(faults)), context_(*this, std::move(realContext), faults_) {
    ++faults_->liveDevices_;
}

ForwardingDevice::~ForwardingDevice() {
    --faults_->liveDevices_;
}

ID3D11DeviceContext* ForwardingDevice::NewContextReference() noexcept {
    context_.AddRef();
    return &context_;
}

// Other interfaces (IDXGIDevice, ID3D11Device1, ...) are the real device's. That is
// enough: the library asks only for IDXGIDevice, to hand the device to the Windows
// Runtime interop, and makes its own Direct3D calls on this interface. Whoever goes
// back from the IDXGIDevice to ID3D11Device reaches the real device.
HRESULT STDMETHODCALLTYPE ForwardingDevice::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(ID3D11Device)) {
        AddRef();
        *object = static_cast<ID3D11Device*>(this);
        return S_OK;
    }
    // Asked only for interfaces the wrapper does not answer itself: queries for IUnknown and
    // ID3D11Device have returned above and are not recorded.
    if (const auto fault = faults_->Record(D3D11Call::QueryInterface)) {
        *object = nullptr;
        return fault->result;
    }
    return real_->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE ForwardingDevice::AddRef() {
    return ++references_;
}

ULONG STDMETHODCALLTYPE ForwardingDevice::Release() {
    // The count is kept in a local because references_ no longer exists after `delete this`.
    const ULONG references = --references_;
    if (references == 0) delete this;
    return references;
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateBuffer(
    const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Buffer** buffer) {
    // The test is whether the optional holds a value, not whether the HRESULT is a failure: a
    // fault that returns S_OK without an object must end the call here too.
    if (const auto faulted = FaultedCreation(D3D11Call::CreateBuffer, buffer)) return *faulted;
    return Tracked(real_->CreateBuffer(desc, initialData, buffer), buffer);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateTexture2D(
    const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture2D** texture2D) {
    if (const auto faulted = FaultedCreation(D3D11Call::CreateTexture2D, texture2D)) return *faulted;
    return Tracked(real_->CreateTexture2D(desc, initialData, texture2D), texture2D);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateShaderResourceView(
    ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc, ID3D11ShaderResourceView** srView) {
    if (const auto faulted = FaultedCreation(D3D11Call::CreateShaderResourceView, srView)) return *faulted;
    return Tracked(real_->CreateShaderResourceView(resource, desc, srView), srView);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateUnorderedAccessView(
    ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc, ID3D11UnorderedAccessView** uaView) {
    if (const auto faulted = FaultedCreation(D3D11Call::CreateUnorderedAccessView, uaView)) return *faulted;
    return Tracked(real_->CreateUnorderedAccessView(resource, desc, uaView), uaView);
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::CreateComputeShader(
    const void* shaderBytecode, SIZE_T bytecodeLength, ID3D11ClassLinkage* classLinkage,
    ID3D11ComputeShader** computeShader) {
    if (const auto faulted = FaultedCreation(D3D11Call::CreateComputeShader, computeShader)) return *faulted;
    const HRESULT result = real_->CreateComputeShader(shaderBytecode, bytecodeLength, classLinkage, computeShader);
    if (SUCCEEDED(result) && computeShader && *computeShader) {
        faults_->TypedUavLoadSupport().NoteShader(*computeShader, shaderBytecode, bytecodeLength);
    }
    return Tracked(result, computeShader);
}

void STDMETHODCALLTYPE ForwardingDevice::GetImmediateContext(ID3D11DeviceContext** immediateContext) {
    // There is no HRESULT to return, so a fault of either sort shows only as a null context.
    if (faults_->Record(D3D11Call::GetImmediateContext)) {
        *immediateContext = nullptr;
        return;
    }
    *immediateContext = NewContextReference();
}

HRESULT STDMETHODCALLTYPE ForwardingDevice::GetDeviceRemovedReason() {
    const HRESULT removed = faults_->RemovedReason();
    return FAILED(removed) ? removed : real_->GetDeviceRemovedReason();
}

}  // namespace wgc::test
