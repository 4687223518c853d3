/*
 * Lets tests read an exact reference count from an object that lives on the stack, so releasing
 * the last reference destroys nothing.
 */
#pragma once

#include <unknwn.h>

#include <atomic>

namespace wgc::test {

// A COM object on the test's stack that only counts its references.
class CountedObject final : public IUnknown {
public:
    // The count starts at zero, so even the first owner needs a reference from here.
    IUnknown* NewReference() {
        AddRef();
        return this;
    }
    long references() const { return references_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IUnknown)) {
            *object = NewReference();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Nothing is deleted at zero, so a test can still read the count afterwards.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

private:
    std::atomic<long> references_{0};
};

}  // namespace wgc::test
