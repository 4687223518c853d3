/*
 * Runs the capture on a thread of its own: it builds the chain from device and window to a running
 * session, signals readyEvent, then pumps messages until asked to stop. Frames come through the
 * dispatcher queue made on this same thread, so none is handled before the loop runs. The Closed
 * event may come on another thread, which is why storing its revoker takes stateMutex. Set-up and
 * teardown share the session's members, and CloseCapture also follows a set-up that failed
 * halfway.
 */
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

// A creation counts as failed when it reports failure or gives no object.
template <class T>
void ThrowIfNotCreated(HRESULT hr, const ComPtr<T>& created) {
    ThrowIfFailed(hr);
    // The reference is read only now, after the creating call has filled the pointer, whatever
    // order the arguments were evaluated in.
    if (!created) throw HResultError(E_POINTER);
}

}  // namespace

void WgcCaptureSession::CaptureThreadProc() noexcept {
    // Declared first, so these helper objects are released only after CloseCapture has run.
    CaptureThreadObjects own;
    bool setUp = false;
    try {
        SetUpCapture(own);
        setUp = true;
    } catch (...) {
    }
    if (!setUp) {
        CloseCapture();
        // SetUpCapture may have stored 1 before it threw; the 0 must be in place before the event
        // wakes a waiting thread.
        capturing.store(0, std::memory_order_relaxed);
        SetEvent(readyEvent);
        return;
    }
    SetEvent(readyEvent);
    RunMessageLoop();
    CloseCapture();
}

void WgcCaptureSession::SetUpCapture(CaptureThreadObjects& own) {
    const PlatformEntryPoints& platform = Platform();

    // Must come before the frame pool, whose Create call needs a dispatcher queue on this thread.
    const abi::DispatcherQueueOptions options{sizeof(abi::DispatcherQueueOptions), abi::DQTYPE_THREAD_CURRENT,
                                              abi::DQTAT_COM_STA};
    ThrowIfNotCreated(platform.CreateDispatcherQueueController(options, dispatcherQueueController.put()),
                      dispatcherQueueController);

    // A missing d3dDevice ends the set-up here, since As answers E_POINTER for an empty pointer.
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

    // Where the property is absent the step is skipped and capture goes on; where it is present, a
    // failure to switch the cursor off fails the start.
    if (IsCursorCaptureSupported()) {
        ComPtr<abi::IGraphicsCaptureSession2> cursorSwitch;
        ThrowIfNotCreated(captureSession.As(cursorSwitch), cursorSwitch);
        ThrowIfFailed(cursorSwitch->put_IsCursorCaptureEnabled(false));
    }

    d3dContext.reset();
    d3dDevice->GetImmediateContext(d3dContext.put());
    // GetImmediateContext returns no HRESULT, so a null pointer is the only sign of failure.
    if (!d3dContext) throw HResultError(E_POINTER);

    // The size the pool's buffers were just made with, recorded before a frame can be handled.
    lastContentSize = itemSize;

    auto frameArrived = FrameArrivedDelegate::Create(handlerGate, &WgcCaptureSession::OnFrameArrived);
    // Registered before StartCapture, so the first frame already has a handler.
    frameArrivedRevoker.Store(RegisterHandler<FrameArrivedEvent>(framePool.get(), frameArrived.get()));

    capturing.store(1, std::memory_order_relaxed);
    ThrowIfFailed(captureSession->StartCapture());

    auto itemClosed = ItemClosedDelegate::Create(handlerGate, &WgcCaptureSession::OnItemClosed);
    EventRegistration closed = RegisterHandler<ItemClosedEvent>(captureItem.get(), itemClosed.get());
    // The item may already raise Closed on another thread, whose CloseCapture
    // revokes under the same lock.
    std::lock_guard lock(stateMutex);
    closedRevoker.Store(std::move(closed));
}

// Empties the queue, then looks at the stop flag, then sleeps. A frame or a stop request that
// comes just after the check waits about 10 ms, or longer with a coarse system timer.
void WgcCaptureSession::RunMessageLoop() noexcept {
    MSG message;
    while (!stopRequested.load(std::memory_order_relaxed)) {
        // The dispatcher queue delivers every frame from inside DispatchMessageA.
        // WM_QUIT is dispatched like any other message: only the stop flag ends the loop.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

bool WgcCaptureSession::IsCursorCaptureSupported() noexcept {
    return IsApiPropertyPresent(L"Windows.Graphics.Capture.GraphicsCaptureSession", L"IsCursorCaptureEnabled");
}

}  // namespace wgc
