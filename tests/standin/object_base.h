#pragma once

// What every object of the stand-in shares: a strong count that a weak reference can
// consult after the object is gone, a serial number for the journal, a closed flag,
// and a place in the list of live objects that the controls count.

#include "com_ptr.h"
#include "control_state.h"

#include <inspectable.h>
#include <objidl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace wgc::standin {

struct Lifetime {
    std::atomic<long> strong{1};

    // A new strong reference, unless the object is already being destroyed.
    bool TryAddStrong() noexcept {
        long count = strong.load();
        while (count > 0) {
            if (strong.compare_exchange_weak(count, count + 1)) return true;
        }
        return false;
    }
};

class ObjectBase {
public:
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    std::uint32_t serial() const noexcept { return serial_; }
    Kind kind() const noexcept { return kind_; }
    const std::shared_ptr<Lifetime>& lifetime() const noexcept { return lifetime_; }

    bool closed() const noexcept { return closed_.load(); }
    void MarkClosed() noexcept { closed_.store(true); }

    ULONG AddStrong() noexcept { return static_cast<ULONG>(++lifetime_->strong); }
    ULONG ReleaseStrong() noexcept {
        const long left = --lifetime_->strong;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    explicit ObjectBase(Kind kind);
    virtual ~ObjectBase();

private:
    friend void Publish(ObjectBase& object);

    Kind kind_;
    std::uint32_t serial_;
    std::atomic<bool> closed_{false};
    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();
    bool published_ = false;
};

// Makes a constructed object visible to the controls' lookups.
void Publish(ObjectBase& object);

// A strong reference to the newest live object of the kind, or nullptr.
ObjectBase* TakeNewestLive(Kind kind);
// Strong references to every live object of the kind, oldest first.
std::vector<ObjectBase*> TakeAllLive(Kind kind);

template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
    ComPtr<T> object = ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
    Publish(*object.get());
    return object;
}

template <class T>
ComPtr<T> NewestLive(Kind kind) {
    ObjectBase* found = TakeNewestLive(kind);
    return found ? ComPtr<T>::Adopt(static_cast<T*>(found)) : nullptr;
}

// An object known without keeping it alive.
template <class T>
class WeakObject {
public:
    WeakObject() noexcept = default;
    explicit WeakObject(T& object) : lifetime_(object.lifetime()), object_(&object) {}

    ComPtr<T> Lock() const noexcept {
        if (!lifetime_ || !lifetime_->TryAddStrong()) return nullptr;
        return ComPtr<T>::Adopt(object_);
    }
    bool expired() const noexcept { return !lifetime_ || lifetime_->strong.load() == 0; }

private:
    std::shared_ptr<Lifetime> lifetime_;
    T* object_ = nullptr;
};

// The COM side of a stand-in object: IUnknown and IInspectable for all its
// interfaces, the first of which is its identity. Queries that the library makes
// and that a test may want to fail are journaled under the step the object names.
template <class First, class... Rest>
class Object : public ObjectBase, public First, public Rest... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        std::optional<Call> call;
        if (std::optional<Step> step = QueryStep(iid)) call.emplace(*step, std::string{}, serial());
        if (call && call->Fails()) return call->Return(call->Failure());
        if (call && call->WithoutObject()) return call->Return(S_OK);
        void* found = iid == __uuidof(IUnknown) || iid == __uuidof(IInspectable) || iid == __uuidof(IAgileObject)
                          ? static_cast<First*>(this)
                          : Interface(iid);
        HRESULT result = E_NOINTERFACE;
        if (found) {
            AddRef();
            *out = found;
            result = S_OK;
        }
        return call ? call->Return(result) : result;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddStrong(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseStrong(); }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
        if (!level) return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }

    IInspectable* Identity() noexcept { return static_cast<First*>(this); }

protected:
    using ObjectBase::ObjectBase;

    // The object's own interfaces; nullptr for any other.
    virtual void* Interface(REFIID iid) noexcept = 0;
    virtual std::optional<Step> QueryStep(REFIID) const noexcept { return std::nullopt; }
};

}  // namespace wgc::standin
