#include "wgc_capture_session.h"

#include "entry_points.h"
#include "frame_interval.h"

#include <cstring>
#include <new>

namespace wgc {

WgcCaptureSession::WgcCaptureSession(HWND window)
    : window(window), handlerGate(std::make_shared<HandlerGate<WgcCaptureSession>>(this)) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    // Both values stand for the same 60 ms: at 3,000,000 counts a second, minFrameInterval is
    // 180,000 ticks and minFrameSpacing is 600,000 units.
    minFrameInterval = MinFrameIntervalFor(frequency.QuadPart);
    minFrameSpacing = CounterTicksIn100ns(minFrameInterval, frequency.QuadPart);
    // Auto-reset and unsignalled at first, so the wait in Start uses the signal up. A null result
    // is dealt with in Start.
    readyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

WgcCaptureSession::~WgcCaptureSession() {
    // The gate closes first because the delegates reach this session through it, and the members
    // they use are freed below.
    handlerGate->Close();
    if (readyEvent) {
        CloseHandle(readyEvent);
        readyEvent = nullptr;
    }
    frameBuffer.reset();
    stagingTexture.reset();
    std::lock_guard lock(detectorMutex);
    changeDetector.Release();
}

bool WgcCaptureSession::Start() {
    // Another start would make a new device under a capture thread that may still run,
    // and replace a thread object that still holds its thread.
    if (startCalled.exchange(true, std::memory_order_relaxed)) return false;
    const PlatformEntryPoints& platform = Platform();
    if (FAILED(platform.CreateDXGIFactory1(__uuidof(IDXGIFactory1), dxgiFactory.put_void())) || !dxgiFactory) {
        return false;
    }
    if (FAILED(dxgiFactory->EnumAdapters1(0, dxgiAdapter.put())) || !dxgiAdapter) return false;
    const D3D_FEATURE_LEVEL featureLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                               D3D_FEATURE_LEVEL_10_0};
    if (FAILED(platform.D3D11CreateDevice(dxgiAdapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                                          D3D11_CREATE_DEVICE_BGRA_SUPPORT, featureLevels, 3, D3D11_SDK_VERSION,
                                          d3dDevice.put(), nullptr, d3dContext.put())) ||
        !d3dDevice || !d3dContext) {
        return false;
    }
    {
        std::lock_guard lock(detectorMutex);
        changeDetector.Init(d3dDevice, d3dContext);
    }
    // Without the event there is nothing to learn the end of the set-up from.
    if (!readyEvent) return false;
    try {
        captureThread = std::thread(&WgcCaptureSession::CaptureThreadProc, this);
    } catch (const std::system_error&) {
        return false;
    }
    WaitForSingleObject(readyEvent, INFINITE);
    const bool started = capturing.load(std::memory_order_relaxed) == 1;
    threadStarted = 1;
    return started;
}

void WgcCaptureSession::Stop() noexcept {
    {
        std::lock_guard lock(stateMutex);
        stopRequested.store(1, std::memory_order_relaxed);
    }
    if (captureThread.joinable()) captureThread.join();
    // Only after the join: the detector's release works on the immediate context,
    // which the capture thread uses until it ends.
    {
        std::lock_guard lock(detectorMutex);
        changeDetector.Release();
    }
    stagingTexture.reset();
}

void WgcCaptureSession::CloseCapture() noexcept {
    std::lock_guard lock(stateMutex);
    // The handlers go before the objects are closed, so no further event is delivered for a pool
    // or session being shut down.
    frameArrivedRevoker.Revoke();
    closedRevoker.Revoke();
    // A Close that fails must not keep the other object open or the flags unset.
    ComPtr<abi::IClosable> closable;
    if (framePool && SUCCEEDED(framePool.As(closable))) closable->Close();
    if (captureSession && SUCCEEDED(captureSession.As(closable))) closable->Close();
    stopRequested.store(1, std::memory_order_relaxed);
    capturing.store(0, std::memory_order_relaxed);
}

void WgcCaptureSession::OnItemClosed(abi::IGraphicsCaptureItem*, IInspectable*) { CloseCapture(); }

bool WgcCaptureSession::GetRecentFrame(std::uint8_t** data, std::int32_t* size, std::int32_t* width,
                                       std::int32_t* height) {
    std::lock_guard lock(frameMutex);
    // Zero dimensions mean that no frame has been stored yet. On this and the next failure the
    // caller's outputs stay untouched.
    if (frameWidth == 0 || frameHeight == 0) return false;
    const std::uint32_t byteCount = static_cast<std::uint32_t>(frameWidth) * static_cast<std::uint32_t>(frameHeight) * 4;
    // The caller gets a copy of its own, which later frames cannot change. A 640x480 picture takes
    // 640 * 480 * 4 = 1,228,800 bytes.
    auto* copy = new (std::nothrow) std::uint8_t[byteCount];
    if (!copy) return false;
    std::memcpy(copy, frameBuffer.get(), byteCount);
    *data = copy;
    *size = static_cast<std::int32_t>(byteCount);
    *width = frameWidth;
    *height = frameHeight;
    return true;
}

}  // namespace wgc
