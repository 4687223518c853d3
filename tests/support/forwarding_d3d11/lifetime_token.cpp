/*
 * Counts living Direct3D objects without wrapping them: a small COM object is stored in the
 * watched object's private data, and Direct3D releases it when that object is destroyed. The token
 * raises the shared counter when built and lowers it when deleted.
 */
#include "lifetime_token.h"

#include "com_ptr.h"

#include <new>
#include <utility>

namespace wgc::test {
namespace {

// {7f6ec310-25be-4cb7-9173-faec0583747f}
constexpr GUID kLifetimeTokenGuid = {0x7f6ec310, 0x25be, 0x4cb7, {0x91, 0x73, 0xfa, 0xec, 0x05, 0x83, 0x74, 0x7f}};

class LifetimeToken final : public IUnknown {
public:
    explicit LifetimeToken(std::shared_ptr<std::atomic<long>> live) noexcept : live_(std::move(live)) { ++*live_; }
    ~LifetimeToken() { --*live_; }
    LifetimeToken(const LifetimeToken&) = delete;
    LifetimeToken& operator=(const LifetimeToken&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid != __uuidof(IUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
    std::shared_ptr<std::atomic<long>> live_;
};

}  // namespace

void AttachLifetimeToken(ID3D11DeviceChild* object, std::shared_ptr<std::atomic<long>> live) noexcept {
    auto token = ComPtr<IUnknown>::Adopt(new (std::nothrow) LifetimeToken(live));
    // An object that cannot be watched stays counted for good, so that a leak check
    // fails instead of passing on an object it never saw.
    if (!token) {
        ++*live;
        return;
    }
    // On success the object holds its own reference, and `token` drops the first one on return. On
    // failure, detach gives that reference up without releasing it, so the token is never deleted
    // and the count stays raised.
    if (FAILED(object->SetPrivateDataInterface(kLifetimeTokenGuid, token.get()))) token.detach();
}

}  // namespace wgc::test
