#pragma once

#include "com_ptr.h"
#include "hresult_error.h"
#include "winrt_abi.h"

#include <utility>

namespace wgc {

// One event registration: a weak reference to the event source and the token.
struct EventRegistration {
    ComPtr<abi::IWeakReference> source;
    EventRegistrationToken token{};
};

// Adds handler to the event of source and takes a weak reference to the source.
// A registration is made whole or not at all: when the weak reference cannot be
// had, the handler is removed again before the error is thrown.
template <class Event>
EventRegistration RegisterHandler(typename Event::Source* source, typename Event::Handler* handler) {
    EventRegistration registration;
    ThrowIfFailed(Event::Add(source, handler, &registration.token));
    ComPtr<abi::IWeakReferenceSource> weakSource;
    HRESULT hr = ComPtr<typename Event::Source>::Borrow(source).As(weakSource);
    if (SUCCEEDED(hr)) hr = weakSource->GetWeakReference(registration.source.put());
    if (SUCCEEDED(hr) && !registration.source) hr = E_POINTER;
    if (FAILED(hr)) {
        Event::Remove(source, registration.token);
        throw HResultError(hr);
    }
    return registration;
}

// Undoes one registration. It revokes when asked and when destroyed while it holds
// a registration; a source that no longer exists has nothing left to remove.
template <class Event>
class EventRevoker {
public:
    EventRevoker() noexcept = default;
    ~EventRevoker() { Revoke(); }
    EventRevoker(const EventRevoker&) = delete;
    EventRevoker& operator=(const EventRevoker&) = delete;

    bool empty() const noexcept { return !registration_.source; }

    // Keeps the new registration, then revokes the one held before.
    void Store(EventRegistration registration) noexcept {
        EventRevoker previous;
        previous.registration_ = std::exchange(registration_, std::move(registration));
    }

    void Revoke() noexcept {
        EventRegistration registration = std::exchange(registration_, EventRegistration{});
        if (!registration.source) return;
        ComPtr<typename Event::Source> source;
        if (SUCCEEDED(registration.source->Resolve(__uuidof(typename Event::Source),
                                                   reinterpret_cast<IInspectable**>(source.put()))) &&
            source) {
            Event::Remove(source.get(), registration.token);
        }
    }

private:
    EventRegistration registration_;
};

}  // namespace wgc
