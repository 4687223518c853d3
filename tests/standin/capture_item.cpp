/*
 * Makes capture items for windows and calls their Closed handlers once the window has gone. The
 * factory checks the window handle and builds an item tied to the calling thread's dispatcher
 * queue. The first item made starts a detached thread that polls the live items. That thread and
 * add_Closed share one flag under a mutex, which decides whether a handler still gets the call.
 * Calls that a test can make fail ask their Call object before they do any real work.
 */
#include "capture_item.h"

#include "activation_factories.h"
#include "weak_reference.h"

#include <activation.h>

#include <mutex>
#include <thread>

namespace wgc::standin {
namespace {

constexpr DWORD kWatchPeriodMs = 2;

// One thread for the life of the process watches the windows of every live item,
// as the platform's own threads do; it raises Closed there, away from the capture thread.
void WatchWindows() {
    static std::once_flag started;
    // Each item's constructor comes through here; only the first one starts the thread.
    std::call_once(started, [] {
        // The thread never ends, so the module it runs in must outlive a host's FreeLibrary.
        HMODULE self = nullptr;
        // FROM_ADDRESS makes the call read its second argument as an address inside the module,
        // not as a name, hence the cast.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&WatchWindows), &self);
        std::thread([] {
            for (;;) {
                Sleep(kWatchPeriodMs);
                // The pass owns a strong reference to each item and gives it back after the check,
                // so an item let go elsewhere meanwhile stays valid until then.
                for (ObjectBase* item : TakeAllLive(Kind::CaptureItem)) {
                    static_cast<CaptureItem*>(item)->RaiseClosedIfWindowGone();
                    item->ReleaseStrong();
                }
            }
        }).detach();
    });
}

class CaptureItemFactory final : public Object<IActivationFactory, abi::IGraphicsCaptureItemInterop> {
public:
    CaptureItemFactory() : Object(Kind::ActivationFactory) {}

    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE CreateForWindow(HWND window, REFIID riid, void** result) override {
        const bool asksForItem = riid == __uuidof(abi::IGraphicsCaptureItem);
        Call call(Step::CreateForWindow,
                  "window=" + Hex(reinterpret_cast<std::uintptr_t>(window)) +
                      (asksForItem ? " riid=IGraphicsCaptureItem" : " riid=other"),
                  serial());
        if (!result) return call.Return(E_POINTER);
        *result = nullptr;
        // An arranged failure wins over the window check. The out pointer is null by now, so the
        // exits below without an item leave it null.
        if (call.Fails()) return call.Return(call.Failure());
        if (!window || !IsWindow(window)) return call.Return(E_INVALIDARG);
        if (call.WithoutObject()) return call.Return(S_OK);
        // An exception must not cross the COM boundary, so one thrown while the item is made
        // becomes an HRESULT.
        try {
            auto item = MakeObject<CaptureItem>(window, DispatcherQueue::ForCurrentThread());
            call.Created(item->serial());
            return call.Return(item->QueryInterface(riid, result));
        } catch (...) {
            return call.Return(E_OUTOFMEMORY);
        }
    }

    HRESULT STDMETHODCALLTYPE CreateForMonitor(HMONITOR, REFIID, void** result) override {
        if (result) *result = nullptr;
        return E_NOTIMPL;
    }

private:
    void* Interface(REFIID iid) noexcept override {
        if (iid == __uuidof(IActivationFactory)) return static_cast<IActivationFactory*>(this);
        if (iid == __uuidof(abi::IGraphicsCaptureItemInterop)) {
            return static_cast<abi::IGraphicsCaptureItemInterop*>(this);
        }
        return nullptr;
    }
    std::optional<Step> QueryStep(REFIID iid) const noexcept override {
        if (iid == __uuidof(abi::IGraphicsCaptureItemInterop)) return Step::QueryItemInterop;
        return std::nullopt;
    }
};

}  // namespace

ComPtr<IInspectable> MakeCaptureItemFactory() {
    auto factory = MakeObject<CaptureItemFactory>();
    return ComPtr<IInspectable>::Borrow(factory->Identity());
}

CaptureItem::CaptureItem(HWND window, std::shared_ptr<DispatcherQueue> queue)
    : Object(Kind::CaptureItem), window_(window), queue_(std::move(queue)) {
    WatchWindows();
}

HRESULT CaptureItem::get_Size(abi::SizeInt32* value) {
    Call call(Step::GetItemSize, {}, serial());
    if (!value) return call.Return(E_POINTER);
    if (call.Fails()) return call.Return(call.Failure());
    // If the window has gone, GetClientRect fails and the zeroed rectangle gives a size of 0 by 0.
    RECT client{};
    GetClientRect(window_, &client);
    *value = {client.right - client.left, client.bottom - client.top};
    return call.Return(S_OK);
}

HRESULT CaptureItem::add_Closed(abi::IGraphicsCaptureItemClosedHandler* handler, EventRegistrationToken* token) {
    Call call(Step::AddClosed, {}, serial());
    if (call.Fails()) return call.Return(call.Failure());
    std::lock_guard lock(windowGoneMutex_);
    // Marking the raise as done makes the watcher skip this item, so a handler added too late
    // stays silent.
    if (!IsWindow(window_)) windowGoneRaised_ = true;
    return call.Return(closed_.Add(handler, token));
}

HRESULT CaptureItem::remove_Closed(EventRegistrationToken token) {
    Call call(Step::RemoveClosed, "token=" + std::to_string(token.value), serial());
    if (call.Fails()) return call.Return(call.Failure());
    // Takes no windowGoneMutex_: the watcher holds it while handlers run, and a handler that
    // revokes its own registration would block on it.
    closed_.Remove(token);
    return call.Return(S_OK);
}

HRESULT CaptureItem::GetWeakReference(abi::IWeakReference** reference) {
    // The qualified name picks the free function; unqualified, it would find this member.
    return standin::GetWeakReference(*this, Identity(), Step::GetItemWeakReference, reference);
}

// Leaves windowGoneRaised_ alone, so a raise by a test does not use up the one that the watcher
// makes later.
void CaptureItem::RaiseClosed() {
    Raise(closed_, Step::InvokeClosed, static_cast<abi::IGraphicsCaptureItem*>(this), serial(), [] { return true; });
}

bool CaptureItem::RaiseClosedOnQueueThread() {
    if (!queue_) return false;
    // The queued call holds its own reference, so the item outlives the wait for the queue's
    // thread.
    ComPtr<CaptureItem> self = ComPtr<CaptureItem>::Borrow(this);
    return queue_->Run([self] { self->RaiseClosed(); });
}

void CaptureItem::RaiseClosedIfWindowGone() {
    std::lock_guard lock(windowGoneMutex_);
    if (windowGoneRaised_ || IsWindow(window_)) return;
    // Set before the handlers run and under the lock, which add_Closed on another thread waits for
    // until they have returned.
    windowGoneRaised_ = true;
    RaiseClosed();
}

void* CaptureItem::Interface(REFIID iid) noexcept {
    if (iid == __uuidof(abi::IGraphicsCaptureItem)) return static_cast<abi::IGraphicsCaptureItem*>(this);
    if (iid == __uuidof(abi::IWeakReferenceSource)) return static_cast<abi::IWeakReferenceSource*>(this);
    return nullptr;
}

std::optional<Step> CaptureItem::QueryStep(REFIID iid) const noexcept {
    if (iid == __uuidof(abi::IWeakReferenceSource)) return Step::QueryItemWeakReferenceSource;
    return std::nullopt;
}

}  // namespace wgc::standin
