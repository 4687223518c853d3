#include "wgc_capture_session.h"

#include "activation_factory.h"
#include "agile_delegate.h"
#include "api_information.h"
#include "entry_points.h"
#include "hresult_error.h"

namespace wgc {
namespace {

using FrameArrivedDelegate =
    AgileDelegate<abi::IFramePoolFrameArrivedHandler, abi::IDirect3D11CaptureFramePool, WgcCaptureSession>;
using ItemClosedDelegate =
    AgileDelegate<abi::IGraphicsCaptureItemClosedHandler, abi::IGraphicsCaptureItem, WgcCaptureSession>;

// How often a shutdown of the dispatcher queue is looked at while no message comes:
// its completion need not arrive with a message of this thread.
constexpr DWORD kShutdownCheckMs = 10;

// A creation counts as failed when it reports failure or gives no object.
template <class T>
void ThrowIfNotCreated(HRESULT hr, const ComPtr<T>& created) {
    ThrowIfFailed(hr);
    // The reference is read only now, after the creating call has filled the pointer, whatever
    // order the arguments were evaluated in.
    if (!created) throw HResultError(E_POINTER);
}

// The dispatcher queue's work, each delivery of a frame included, runs inside DispatchMessageA.
void DispatchWaitingMessages() noexcept {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

void WgcCaptureSession::CaptureThreadProc() noexcept {
    CaptureThreadObjects own;
    bool setUp = false;
    try {
        SetUpCapture(own);
        setUp = true;
    } catch (...) {
    }
    if (setUp) {
        SetEvent(readyEvent);
        RunMessageLoop();
        CloseCapture();
    } else {
        CloseCapture();
        capturing.store(0, std::memory_order_relaxed);
        SetEvent(readyEvent);
    }
    ShutDownDispatcherQueue();
}

void WgcCaptureSession::SetUpCapture(CaptureThreadObjects& own) {
    const PlatformEntryPoints& platform = Platform();

    const abi::DispatcherQueueOptions options{sizeof(abi::DispatcherQueueOptions), abi::DQTYPE_THREAD_CURRENT,
                                              abi::DQTAT_COM_STA};
    ThrowIfNotCreated(platform.CreateDispatcherQueueController(options, dispatcherQueueController.put()),
                      dispatcherQueueController);

    ThrowIfNotCreated(d3dDevice.As(own.dxgiDevice), own.dxgiDevice);
    ThrowIfNotCreated(platform.CreateDirect3D11DeviceFromDXGIDevice(own.dxgiDevice.get(), own.inspectableDevice.put()),
                      own.inspectableDevice);

    own.itemFactory = GetActivationFactory<IActivationFactory>(L"Windows.Graphics.Capture.GraphicsCaptureItem");
    ThrowIfNotCreated(own.itemFactory.As(own.itemInterop), own.itemInterop);
    ThrowIfNotCreated(own.itemInterop->CreateForWindow(window, __uuidof(abi::IGraphicsCaptureItem),
                                                       captureItem.put_void()),
                      captureItem);

    ThrowIfNotCreated(own.inspectableDevice.As(winrtDevice), winrtDevice);

    abi::SizeInt32 itemSize{};
    ThrowIfFailed(captureItem->get_Size(&itemSize));

    auto poolStatics = GetActivationFactory<abi::IDirect3D11CaptureFramePoolStatics>(
        L"Windows.Graphics.Capture.Direct3D11CaptureFramePool");
    ThrowIfNotCreated(poolStatics->Create(winrtDevice.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized,
                                          kFramePoolBuffers, itemSize, framePool.put()),
                      framePool);
    ThrowIfNotCreated(framePool->CreateCaptureSession(captureItem.get(), captureSession.put()), captureSession);

    if (IsCursorCaptureSupported()) {
        ComPtr<abi::IGraphicsCaptureSession2> cursorSwitch;
        ThrowIfNotCreated(captureSession.As(cursorSwitch), cursorSwitch);
        ThrowIfFailed(cursorSwitch->put_IsCursorCaptureEnabled(false));
    }

    d3dContext.reset();
    d3dDevice->GetImmediateContext(d3dContext.put());
    if (!d3dContext) throw HResultError(E_POINTER);

    lastContentSize = itemSize;

    auto frameArrived = FrameArrivedDelegate::Create(handlerGate, &WgcCaptureSession::OnFrameArrived);
    frameArrivedRevoker.Store(RegisterHandler<FrameArrivedEvent>(framePool.get(), frameArrived.get()));

    capturing.store(1, std::memory_order_relaxed);
    ThrowIfFailed(captureSession->StartCapture());

    auto itemClosed = ItemClosedDelegate::Create(handlerGate, &WgcCaptureSession::OnItemClosed);
    EventRegistration closed = RegisterHandler<ItemClosedEvent>(captureItem.get(), itemClosed.get());
    {
        // The item may already raise Closed on another thread, whose CloseCapture
        // revokes under the same lock.
        std::lock_guard lock(stateMutex);
        closedRevoker.Store(std::move(closed));
    }
    // A window that went away before the handler was registered may never raise Closed;
    // the capture then ends here as the handler would have ended it.
    if (!IsWindow(window)) CloseCapture();
}

void WgcCaptureSession::RunMessageLoop() noexcept {
    while (!stopRequested.load(std::memory_order_relaxed)) {
        // WM_QUIT is dispatched like any other message: only the stop flag ends the loop.
        DispatchWaitingMessages();
        Sleep(10);
    }
}

// A thread that made a dispatcher queue for itself must shut it down and keep pumping
// until the shutdown has finished before it ends; otherwise the queue's state for the
// thread stays behind, once for every session. A shutdown that cannot be begun or
// followed leaves the thread to end as it would have.
void WgcCaptureSession::ShutDownDispatcherQueue() noexcept {
    if (!dispatcherQueueController) return;
    ComPtr<abi::IAsyncAction> shutdown;
    if (FAILED(dispatcherQueueController->ShutdownQueueAsync(shutdown.put()))) return;
    ComPtr<abi::IAsyncInfo> progress;
    if (FAILED(shutdown.As(progress))) return;
    for (;;) {
        DispatchWaitingMessages();
        abi::AsyncStatus status = abi::AsyncStatus_Started;
        if (FAILED(progress->get_Status(&status)) || status != abi::AsyncStatus_Started) return;
        MsgWaitForMultipleObjectsEx(0, nullptr, kShutdownCheckMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool WgcCaptureSession::IsCursorCaptureSupported() noexcept {
    return IsApiPropertyPresent(L"Windows.Graphics.Capture.GraphicsCaptureSession", L"IsCursorCaptureEnabled");
}

}  // namespace wgc
