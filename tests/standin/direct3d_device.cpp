/*
 * Wraps a DXGI device in a Windows Runtime object and finds the Direct3D 11 device behind such an
 * object again. CreateDirect3D11DeviceFromDXGIDevice makes the wrapper, which holds a reference to
 * the DXGI device for its whole life. Direct3D11DeviceOf goes the other way through the wrapper's
 * GetInterface, so it finds nothing once the wrapper is closed.
 */
#include "direct3d_device.h"

#include "object_base.h"
#include "standin_platform.h"

namespace wgc::standin {
namespace {

// The Windows Runtime wrapper of a DXGI device.
class Direct3DDevice final
    : public Object<abi::IDirect3DDevice, abi::IClosable, abi::IDirect3DDxgiInterfaceAccess> {
public:
    explicit Direct3DDevice(ComPtr<IDXGIDevice> dxgiDevice)
        : Object(Kind::Direct3DDevice), dxgiDevice_(std::move(dxgiDevice)) {}

    HRESULT STDMETHODCALLTYPE Trim() override { return closed() ? kClosed : S_OK; }
    // May be repeated, with S_OK each time. The DXGI device is kept until the wrapper is
    // destroyed; only access through it ends.
    HRESULT STDMETHODCALLTYPE Close() override {
        MarkClosed();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (closed()) return kClosed;
        // The reference that QueryInterface adds belongs to the caller.
        return dxgiDevice_->QueryInterface(iid, object);
    }

private:
    // Each interface is a separate base with its own address inside the object, so the cast must
    // happen before the pointer turns into void.
    void* Interface(REFIID iid) noexcept override {
        if (iid == __uuidof(abi::IDirect3DDevice)) return static_cast<abi::IDirect3DDevice*>(this);
        if (iid == __uuidof(abi::IClosable)) return static_cast<abi::IClosable*>(this);
        if (iid == __uuidof(abi::IDirect3DDxgiInterfaceAccess)) {
            return static_cast<abi::IDirect3DDxgiInterfaceAccess*>(this);
        }
        return nullptr;
    }
    std::optional<Step> QueryStep(REFIID iid) const noexcept override {
        if (iid == __uuidof(abi::IDirect3DDevice)) return Step::QueryDirect3DDevice;
        return std::nullopt;
    }

    ComPtr<IDXGIDevice> dxgiDevice_;
};

}  // namespace

ComPtr<ID3D11Device> Direct3D11DeviceOf(abi::IDirect3DDevice* device) noexcept {
    if (!device) return nullptr;
    ComPtr<abi::IDirect3DDxgiInterfaceAccess> access;
    ComPtr<IDXGIDevice> dxgiDevice;
    ComPtr<ID3D11Device> d3dDevice;
    // Each query needs the pointer the one before it produced, and the chain stops at the first
    // failure.
    if (FAILED(ComPtr<abi::IDirect3DDevice>::Borrow(device).As(access)) ||
        FAILED(access->GetInterface(__uuidof(IDXGIDevice), dxgiDevice.put_void())) ||
        FAILED(dxgiDevice.As(d3dDevice))) {
        return nullptr;
    }
    return d3dDevice;
}

HRESULT WINAPI CreateDirect3D11DeviceFromDXGIDevice(IDXGIDevice* dxgiDevice, IInspectable** graphicsDevice) {
    Call call(Step::CreateDirect3D11DeviceFromDXGIDevice);
    if (!graphicsDevice) return call.Return(E_POINTER);
    *graphicsDevice = nullptr;
    if (call.Fails()) return call.Return(call.Failure());
    // A forced failure wins over this check, and this check wins over a forced success without an
    // object.
    if (!dxgiDevice) return call.Return(E_INVALIDARG);
    if (call.WithoutObject()) return call.Return(S_OK);
    try {
        auto device = MakeObject<Direct3DDevice>(ComPtr<IDXGIDevice>::Borrow(dxgiDevice));
        call.Created(device->serial());
        *graphicsDevice = device->Identity();
        // Gives up the reference without releasing it, because the caller now owns it through
        // graphicsDevice.
        device.detach();
        return call.Return(S_OK);
    } catch (...) {
        return call.Return(E_OUTOFMEMORY);
    }
}

}  // namespace wgc::standin
