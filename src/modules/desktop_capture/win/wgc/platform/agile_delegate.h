#pragma once

#include "com_ptr.h"
#include "handler_gate.h"
#include "hresult_error.h"

#include <inspectable.h>
#include <objidl.h>

#include <atomic>
#include <memory>
#include <new>

namespace wgc {

// A TypedEventHandler delegate that calls a member function of its target through
// a HandlerGate. It is agile (IAgileObject, free-threaded marshaling), so an event
// source may invoke it on any thread. An exception leaving the member function
// goes back to the event source as an HRESULT and no further.
template <class HandlerInterface, class Sender, class Target>
class AgileDelegate final : public HandlerInterface {
public:
    using Method = void (Target::*)(Sender* sender, IInspectable* args);

    static ComPtr<HandlerInterface> Create(std::shared_ptr<HandlerGate<Target>> gate, Method method) {
        auto* delegate = new AgileDelegate(std::move(gate), method);
        ComPtr<HandlerInterface> result = ComPtr<HandlerInterface>::Adopt(delegate);
        // Without the marshaler the delegate is still agile through IAgileObject.
        CoCreateFreeThreadedMarshaler(static_cast<IUnknown*>(delegate), delegate->freeThreadedMarshaler_.put());
        return result;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IAgileObject) || iid == __uuidof(HandlerInterface)) {
            *object = static_cast<HandlerInterface*>(this);
            AddRef();
            return S_OK;
        }
        if (iid == __uuidof(IMarshal) && freeThreadedMarshaler_) {
            return freeThreadedMarshaler_->QueryInterface(iid, object);
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0) delete this;
        return remaining;
    }

    HRESULT STDMETHODCALLTYPE Invoke(Sender* sender, IInspectable* args) override {
        try {
            gate_->Call([&](Target& target) { (target.*method_)(sender, args); });
            return S_OK;
        } catch (...) {
            return HResultFromCaughtException();
        }
    }

private:
    AgileDelegate(std::shared_ptr<HandlerGate<Target>> gate, Method method) noexcept
        : gate_(std::move(gate)), method_(method) {}
    ~AgileDelegate() = default;

    std::atomic<ULONG> references_{1};
    std::shared_ptr<HandlerGate<Target>> gate_;
    Method method_;
    ComPtr<IUnknown> freeThreadedMarshaler_;
};

}  // namespace wgc
