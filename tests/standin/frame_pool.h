#pragma once

#include "dispatcher_queue.h"
#include "event_source.h"
#include "object_base.h"
#include "pool_buffer.h"
#include "winrt_abi.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace wgc::standin {

// A frame pool made with Create on a thread with a dispatcher queue. While its capture
// session runs, each tick of that queue makes at most one frame (from the window or
// from the scripted frames) in a free buffer and raises FrameArrived, on the queue's
// thread only. A frame that finds every buffer in use is not made.
class FramePool final
    : public Object<abi::IDirect3D11CaptureFramePool, abi::IClosable, abi::IWeakReferenceSource> {
public:
    FramePool(ComPtr<abi::IDirect3DDevice> device, ComPtr<ID3D11Device> d3dDevice, int buffers, abi::SizeInt32 size);

    HRESULT STDMETHODCALLTYPE Recreate(abi::IDirect3DDevice* device, abi::DirectXPixelFormat pixelFormat,
                                       INT32 numberOfBuffers, abi::SizeInt32 size) override;
    HRESULT STDMETHODCALLTYPE TryGetNextFrame(abi::IDirect3D11CaptureFrame** result) override;
    HRESULT STDMETHODCALLTYPE add_FrameArrived(abi::IFramePoolFrameArrivedHandler* handler,
                                               EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameArrived(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE CreateCaptureSession(abi::IGraphicsCaptureItem* item,
                                                   abi::IGraphicsCaptureSession** result) override;
    HRESULT STDMETHODCALLTYPE get_DispatcherQueue(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE GetWeakReference(abi::IWeakReference** reference) override;

    // The capture session of the pool starts and ends the making of frames.
    void StartProducing(HWND window);
    void StopProducing();
    // On the queue's thread only: all Direct3D work of the pool happens here.
    void Produce() noexcept;

private:
    void* Interface(REFIID iid) noexcept override;
    std::optional<Step> QueryStep(REFIID iid) const noexcept override;

    std::shared_ptr<PoolBuffer> FreeBuffer() const;
    bool MakeFrame(FrameRecord& record);

    std::mutex mutex_;
    ComPtr<abi::IDirect3DDevice> device_;
    ComPtr<ID3D11Device> d3dDevice_;
    abi::SizeInt32 size_;
    std::vector<std::shared_ptr<PoolBuffer>> buffers_;
    std::deque<FrameRecord> ready_;
    HWND window_ = nullptr;
    bool producing_ = false;
    EventSource<abi::IFramePoolFrameArrivedHandler> frameArrived_{Event::FrameArrived};
};

}  // namespace wgc::standin
