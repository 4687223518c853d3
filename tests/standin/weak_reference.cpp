/*
 * Makes weak references that watch an object's shared lifetime record instead of holding the
 * object. GetWeakReference journals the request, applies any arranged outcome and creates the
 * reference; Resolve later tries to turn it into a strong one. The object's memory is touched only
 * once that attempt has succeeded.
 */
#include "weak_reference.h"

namespace wgc::standin {
namespace {

// Resolves to its object while the object has a strong reference, to nothing afterwards.
class WeakReference final : public ObjectBase, public abi::IWeakReference {
public:
    WeakReference(ObjectBase& target, IInspectable* identity)
        : ObjectBase(Kind::WeakReference),
          targetLifetime_(target.lifetime()),
          targetSerial_(target.serial()),
          identity_(identity) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(abi::IWeakReference)) {
            *out = static_cast<abi::IWeakReference*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddStrong(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseStrong(); }

    HRESULT STDMETHODCALLTYPE Resolve(REFIID iid, IInspectable** object) override {
        Call call(Step::ResolveWeakReference, "#" + std::to_string(targetSerial_), serial());
        if (!object) return call.Return(E_POINTER);
        *object = nullptr;
        if (call.Fails()) return call.Return(call.Failure());
        // A target that is gone is no error: the result is S_OK with a null object. On success
        // this strong reference keeps the target alive during the query.
        if (!targetLifetime_->TryAddStrong()) return call.Return(S_OK);
        const HRESULT result = identity_->QueryInterface(iid, reinterpret_cast<void**>(object));
        // Gives back the temporary reference whether or not the query succeeded; the caller keeps
        // the one QueryInterface added.
        identity_->Release();
        return call.Return(result);
    }

private:
    std::shared_ptr<Lifetime> targetLifetime_;
    // Copied, so the journal can name the target after it is gone.
    std::uint32_t targetSerial_;
    // Holds no reference, so it may be used only after TryAddStrong() succeeds.
    IInspectable* identity_;
};

}  // namespace

HRESULT GetWeakReference(ObjectBase& object, IInspectable* identity, Step step, abi::IWeakReference** result) {
    Call call(step, {}, object.serial());
    if (!result) return call.Return(E_POINTER);
    *result = nullptr;
    if (call.Fails()) return call.Return(call.Failure());
    if (call.WithoutObject()) return call.Return(S_OK);
    ComPtr<WeakReference> reference = MakeObject<WeakReference>(object, identity);
    call.Created(reference->serial());
    *result = reference.detach();
    return call.Return(S_OK);
}

}  // namespace wgc::standin
