#pragma once

#include "dispatcher_queue.h"
#include "event_source.h"
#include "object_base.h"
#include "winrt_abi.h"

#include <memory>
#include <mutex>

namespace wgc::standin {

// The capture item of one window. Closed is raised once when the window goes away,
// on the stand-in's window watcher thread, to the handlers registered by then: one
// registered once the window is gone never hears of it. A test may raise it at any time.
class CaptureItem final : public Object<abi::IGraphicsCaptureItem, abi::IWeakReferenceSource> {
public:
    CaptureItem(HWND window, std::shared_ptr<DispatcherQueue> queue);

    HWND window() const noexcept { return window_; }

    HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Size(abi::SizeInt32* value) override;
    HRESULT STDMETHODCALLTYPE add_Closed(abi::IGraphicsCaptureItemClosedHandler* handler,
                                         EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_Closed(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE GetWeakReference(abi::IWeakReference** reference) override;

    // Invokes the Closed handlers on the calling thread.
    void RaiseClosed();
    // The same on the thread of the queue the item was made on, from inside its message loop.
    bool RaiseClosedOnQueueThread();
    void RaiseClosedIfWindowGone();

private:
    void* Interface(REFIID iid) noexcept override;
    std::optional<Step> QueryStep(REFIID iid) const noexcept override;

    HWND window_;
    std::shared_ptr<DispatcherQueue> queue_;
    EventSource<abi::IGraphicsCaptureItemClosedHandler> closed_{Event::Closed};
    // Held while the window's going away is raised, so that a handler is either
    // registered before the raise and called, or registered after it and never called.
    std::mutex windowGoneMutex_;
    bool windowGoneRaised_ = false;
};

}  // namespace wgc::standin
