#pragma once

#include "capture_events.h"
#include "change_detector.h"
#include "com_ptr.h"
#include "event_revoker.h"
#include "handler_gate.h"
#include "mapped_texture.h"
#include "winrt_abi.h"

#include <activation.h>
#include <d3d11.h>
#include <dxgi.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace wgc {

// The object behind a session handle. It owns everything a session makes, from
// wgc_session_create to wgc_session_destroy. Members are destroyed in reverse
// order of declaration.
class WgcCaptureSession {
public:
    explicit WgcCaptureSession(HWND window);
    ~WgcCaptureSession();
    // Not copyable, since the thread, the event handle and the gate pointing back here belong to
    // one object.
    WgcCaptureSession(const WgcCaptureSession&) = delete;
    WgcCaptureSession& operator=(const WgcCaptureSession&) = delete;

    // After a false result the objects made so far remain, so the session still has to be
    // destroyed.
    bool Start();
    // Waits for the capture thread and so must not be called on it: a thread joining itself raises
    // an exception, which would end the process in this noexcept method.
    void Stop() noexcept;

    bool GetRecentFrame(std::uint8_t** data, std::int32_t* size, std::int32_t* width, std::int32_t* height);
    float GetUpdateRatio() const noexcept { return updateRatio.load(std::memory_order_relaxed); }
    std::uint8_t GetStatus() const noexcept { return capturing.load(std::memory_order_relaxed); }

    void OnFrameArrived(abi::IDirect3D11CaptureFramePool* sender, IInspectable* args);
    void OnItemClosed(abi::IGraphicsCaptureItem* sender, IInspectable* args);

private:
    // What the capture thread makes for itself and releases when it ends.
    struct CaptureThreadObjects {
        ComPtr<IDXGIDevice> dxgiDevice;
        ComPtr<IInspectable> inspectableDevice;
        ComPtr<IActivationFactory> itemFactory;
        ComPtr<abi::IGraphicsCaptureItemInterop> itemInterop;
    };

    // Frames in flight between the capture service and the library.
    static constexpr std::int32_t kFramePoolBuffers = 2;

    void CaptureThreadProc() noexcept;
    void SetUpCapture(CaptureThreadObjects& own);
    void RunMessageLoop() noexcept;
    void ShutDownDispatcherQueue() noexcept;
    void CloseCapture() noexcept;
    static bool IsCursorCaptureSupported() noexcept;

    bool IsFrameTooSoon(std::int64_t frameTime) noexcept;
    void CopyFrameDirectly(ID3D11Texture2D* frameTexture, abi::SizeInt32 contentSize);
    // Maps the frame texture, or a staging copy of it made on the texture's device, into
    // mapped; false when that copy could not be made or mapped, and the frame's content
    // size is then not followed either.
    bool MapFrameForReading(ID3D11Texture2D* frameTexture, const D3D11_TEXTURE2D_DESC& description,
                            ID3D11Device* textureDevice, MappedTexture& mapped);
    bool ProcessFrameWithDetector(std::int32_t contentWidth, std::int32_t contentHeight,
                                  ID3D11Texture2D* frameTexture);
    bool EnsureStagingTexture(ID3D11Texture2D* frameTexture);
    void CopyWholeFrame(MappedTexture mapped, UINT width, UINT height);
    void FollowContentSize(abi::SizeInt32 contentSize);

    ComPtr<ID3D11Device> d3dDevice;
    ComPtr<IDXGIFactory1> dxgiFactory;
    ComPtr<IDXGIAdapter1> dxgiAdapter;
    ComPtr<abi::IGraphicsCaptureItem> captureItem;
    ComPtr<abi::IDirect3DDevice> winrtDevice;
    ComPtr<ID3D11DeviceContext> d3dContext;
    ComPtr<ID3D11Texture2D> stagingTexture;
    ComPtr<abi::IDirect3D11CaptureFramePool> framePool;
    ComPtr<abi::IGraphicsCaptureSession> captureSession;
    abi::SizeInt32 lastContentSize{};
    EventRevoker<ItemClosedEvent> closedRevoker;
    EventRevoker<FrameArrivedEvent> frameArrivedRevoker;
    ComPtr<abi::IDispatcherQueueController> dispatcherQueueController;
    std::int64_t lastFrameTime = 0;
    std::atomic<std::uint8_t> capturing{0};
    ChangeDetector changeDetector{};
    std::mutex stateMutex;
    std::mutex frameMutex;
    std::mutex detectorMutex;
    HWND window;
    HANDLE readyEvent = nullptr;
    std::atomic<std::uint8_t> stopRequested{0};
    std::int32_t copyMode = 2;
    ChangedRectList changedRects;
    std::uint8_t threadStarted = 0;
    // Set by the first Start, whatever its outcome: a session is started at most once.
    // A host may call again from another thread while the first Start still waits.
    std::atomic<bool> startCalled{false};
    // BGRA rows without gaps: at a width of 640, pixel (2, 1) starts at byte (1 * 640 + 2) * 4 =
    // 2568.
    std::unique_ptr<std::uint8_t[]> frameBuffer;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    std::atomic<float> updateRatio{0.0f};
    std::uint32_t minFrameInterval;
    // minFrameInterval in the 100-ns units of frame times, which the throttle compares.
    std::uint32_t minFrameSpacing;
    std::thread captureThread;
    // Destroyed first: the delegates reach this session only through it.
    std::shared_ptr<HandlerGate<WgcCaptureSession>> handlerGate;
};

}  // namespace wgc
