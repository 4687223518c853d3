/*
 * Makes, fills and hands out the frames of a capture pool. The activation factory checks the
 * arguments, builds a FramePool and attaches it to the calling thread's dispatcher queue. Once
 * StartProducing has run, Produce has MakeFrame fill a free buffer, appends the record to ready_
 * and raises FrameArrived; TryGetNextFrame takes records from the front. mutex_ guards the
 * buffers, the ready frames, the window and the producing flag, and is released before handlers
 * run. A Call opened at the start of an entry point lets a failure set by a test return before the
 * pool changes.
 */
#include "frame_pool.h"

#include "activation_factories.h"
#include "bgra_texture_desc.h"
#include "capture_frame.h"
#include "capture_item.h"
#include "capture_session.h"
#include "direct3d_device.h"
#include "weak_reference.h"
#include "window_pixels.h"

#include <cstring>
#include <optional>
#include <string>

namespace wgc::standin {
namespace {

std::string Describe(IUnknown* object) {
    if (!object) return "null";
    auto* known = dynamic_cast<ObjectBase*>(object);
    return known ? "#" + std::to_string(known->serial()) : "foreign";
}

std::string PoolArguments(abi::IDirect3DDevice* device, abi::DirectXPixelFormat format, INT32 buffers,
                          abi::SizeInt32 size) {
    return "device=" + Describe(device) + " format=" + std::to_string(format) + " buffers=" + std::to_string(buffers) +
           " size=" + std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

// Both Create and Recreate rely on this check: buffers must be at least 1 because EmptyBuffers
// casts the count to an unsigned size, where a negative number would become huge.
bool ValidPoolArguments(abi::DirectXPixelFormat format, INT32 buffers, abi::SizeInt32 size) {
    return format == abi::DirectXPixelFormat_B8G8R8A8UIntNormalized && buffers >= 1 && size.Width > 0 &&
           size.Height > 0;
}

// The buffers start without textures; EnsureTexture creates each one when a frame first needs it,
// so making a pool does no Direct3D work.
std::vector<std::shared_ptr<PoolBuffer>> EmptyBuffers(int count) {
    std::vector<std::shared_ptr<PoolBuffer>> buffers;
    buffers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) buffers.push_back(std::make_shared<PoolBuffer>());
    return buffers;
}

// The performance counter in the 100-ns units of SystemRelativeTime.
std::int64_t SystemRelativeTimeNow() {
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Whole seconds and remainder are scaled apart because counter * 10'000'000 would overflow 64
    // bits after about a day at 10 MHz. With a frequency of 3'000'000, a counter of 7'500'000
    // gives 2 s and a rest of 1'500'000, so 20'000'000 + 5'000'000 = 25'000'000.
    const std::int64_t seconds = counter.QuadPart / frequency.QuadPart;
    const std::int64_t rest = counter.QuadPart % frequency.QuadPart;
    return seconds * 10'000'000 + rest * 10'000'000 / frequency.QuadPart;
}

// Keeps the buffer's texture while size and kind still match, else replaces it. The device is not
// compared, so a change of device needs fresh buffers, which Recreate supplies.
bool EnsureTexture(ID3D11Device* device, PoolBuffer& buffer, int width, int height, bool mappable) {
    if (buffer.texture && buffer.width == width && buffer.height == height && buffer.mappable == mappable) return true;
    // If creation fails below, the old width and height stay behind, but the empty texture makes
    // the next call try again.
    buffer.texture.reset();
    const D3D11_TEXTURE2D_DESC description =
        mappable ? test::BgraTextureDesc(static_cast<UINT>(width), static_cast<UINT>(height), D3D11_USAGE_STAGING, 0,
                                         D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)
                 : test::BgraTextureDesc(static_cast<UINT>(width), static_cast<UINT>(height));
    if (FAILED(device->CreateTexture2D(&description, nullptr, buffer.texture.put())) || !buffer.texture) return false;
    buffer.width = width;
    buffer.height = height;
    buffer.mappable = mappable;
    return true;
}

// A staging texture takes its pixels through a map, a default one through UpdateSubresource.
bool WritePixels(ID3D11DeviceContext* context, const PoolBuffer& buffer, const std::uint8_t* pixels,
                 std::size_t rowPitch) {
    if (!buffer.mappable) {
        context->UpdateSubresource(buffer.texture.get(), 0, nullptr, pixels, static_cast<UINT>(rowPitch), 0);
        return true;
    }
    D3D11_MAPPED_SUBRESOURCE mapping{};
    if (FAILED(context->Map(buffer.texture.get(), 0, D3D11_MAP_WRITE, 0, &mapping))) return false;
    // Source and mapped rows can have different pitches, so rows are copied one at a time and only
    // their visible bytes: a width of 3 copies 12 bytes, whatever padding follows on either side.
    const std::size_t rowBytes = static_cast<std::size_t>(buffer.width) * 4;
    for (int y = 0; y < buffer.height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(mapping.pData) + y * mapping.RowPitch, pixels + y * rowPitch, rowBytes);
    }
    context->Unmap(buffer.texture.get(), 0);
    return true;
}

class FramePoolStatics final : public Object<abi::IDirect3D11CaptureFramePoolStatics> {
public:
    FramePoolStatics() : Object(Kind::ActivationFactory) {}

    HRESULT STDMETHODCALLTYPE Create(abi::IDirect3DDevice* device, abi::DirectXPixelFormat pixelFormat,
                                     INT32 numberOfBuffers, abi::SizeInt32 size,
                                     abi::IDirect3D11CaptureFramePool** result) override {
        // The call is journaled with its arguments before any of them is checked, so rejected
        // calls show up too.
        Call call(Step::CreateFramePool, PoolArguments(device, pixelFormat, numberOfBuffers, size), serial());
        if (!result) return call.Return(E_POINTER);
        *result = nullptr;
        if (call.Fails()) return call.Return(call.Failure());
        ComPtr<ID3D11Device> d3dDevice = Direct3D11DeviceOf(device);
        if (!d3dDevice || !ValidPoolArguments(pixelFormat, numberOfBuffers, size)) return call.Return(E_INVALIDARG);
        // Create, unlike CreateFreeThreaded, delivers through the calling thread's queue.
        std::shared_ptr<DispatcherQueue> queue = DispatcherQueue::ForCurrentThread();
        if (!queue) return call.Return(kIllegalMethodCall);
        if (call.WithoutObject()) return call.Return(S_OK);
        // Exceptions must not cross the COM boundary, so whatever is thrown while the pool is made
        // or attached becomes E_OUTOFMEMORY.
        try {
            auto pool = MakeObject<FramePool>(ComPtr<abi::IDirect3DDevice>::Borrow(device), std::move(d3dDevice),
                                              numberOfBuffers, size);
            queue->Attach(*pool.get());
            call.Created(pool->serial());
            *result = pool.detach();
            return call.Return(S_OK);
        } catch (...) {
            return call.Return(E_OUTOFMEMORY);
        }
    }

private:
    void* Interface(REFIID iid) noexcept override {
        return iid == __uuidof(abi::IDirect3D11CaptureFramePoolStatics)
                   ? static_cast<abi::IDirect3D11CaptureFramePoolStatics*>(this)
                   : nullptr;
    }
};

}  // namespace

ComPtr<IInspectable> MakeFramePoolStatics() {
    auto statics = MakeObject<FramePoolStatics>();
    return ComPtr<IInspectable>::Borrow(statics->Identity());
}

FramePool::FramePool(ComPtr<abi::IDirect3DDevice> device, ComPtr<ID3D11Device> d3dDevice, int buffers,
                     abi::SizeInt32 size)
    : Object(Kind::FramePool),
      device_(std::move(device)),
      d3dDevice_(std::move(d3dDevice)),
      size_(size),
      buffers_(EmptyBuffers(buffers)) {}

HRESULT FramePool::Recreate(abi::IDirect3DDevice* device, abi::DirectXPixelFormat pixelFormat, INT32 numberOfBuffers,
                            abi::SizeInt32 size) {
    Call call(Step::Recreate, PoolArguments(device, pixelFormat, numberOfBuffers, size), serial());
    if (call.Fails()) return call.Return(call.Failure());
    if (closed()) return call.Return(kClosed);
    ComPtr<ID3D11Device> d3dDevice = Direct3D11DeviceOf(device);
    if (!d3dDevice || !ValidPoolArguments(pixelFormat, numberOfBuffers, size)) return call.Return(E_INVALIDARG);
    // The new buffers are allocated before anything else is replaced, so running out of memory
    // there leaves the old device and size in force. ready_ is left alone: frames waiting from
    // before can still be taken, and they do not use up the new buffers.
    try {
        std::lock_guard lock(mutex_);
        // Frames already made keep their textures; the new buffers get theirs on the next tick.
        buffers_ = EmptyBuffers(numberOfBuffers);
        device_ = ComPtr<abi::IDirect3DDevice>::Borrow(device);
        d3dDevice_ = std::move(d3dDevice);
        size_ = size;
    } catch (...) {
        return call.Return(E_OUTOFMEMORY);
    }
    return call.Return(S_OK);
}

// An empty queue is not an error: the caller gets S_OK and a null frame.
HRESULT FramePool::TryGetNextFrame(abi::IDirect3D11CaptureFrame** result) {
    Call call(Step::TryGetNextFrame, {}, serial());
    if (!result) return call.Return(E_POINTER);
    *result = nullptr;
    if (call.Fails()) return call.Return(call.Failure());
    if (closed()) return call.Return(kClosed);
    if (call.WithoutObject()) return call.Return(S_OK);
    try {
        FrameRecord record;
        {
            std::lock_guard lock(mutex_);
            if (ready_.empty()) return call.Return(S_OK);
            // Moving the record carries its hold on the buffer over to the frame, so the buffer
            // does not become free in between. The lock ends before the frame object is made.
            record = std::move(ready_.front());
            ready_.pop_front();
        }
        std::uint32_t frameSerial = 0;
        *result = MakeCaptureFrame(std::move(record), frameSerial).detach();
        call.Created(frameSerial);
        return call.Return(S_OK);
    } catch (...) {
        return call.Return(E_OUTOFMEMORY);
    }
}

HRESULT FramePool::add_FrameArrived(abi::IFramePoolFrameArrivedHandler* handler, EventRegistrationToken* token) {
    Call call(Step::AddFrameArrived, {}, serial());
    if (call.Fails()) return call.Return(call.Failure());
    if (closed()) return call.Return(kClosed);
    return call.Return(frameArrived_.Add(handler, token));
}

// The result is S_OK whether or not the token was known, since nothing is read back from Remove.
HRESULT FramePool::remove_FrameArrived(EventRegistrationToken token) {
    Call call(Step::RemoveFrameArrived, "token=" + std::to_string(token.value), serial());
    if (call.Fails()) return call.Return(call.Failure());
    if (closed()) return call.Return(kClosed);
    frameArrived_.Remove(token);
    return call.Return(S_OK);
}

HRESULT FramePool::CreateCaptureSession(abi::IGraphicsCaptureItem* item, abi::IGraphicsCaptureSession** result) {
    Call call(Step::CreateCaptureSession, "item=" + Describe(item), serial());
    if (!result) return call.Return(E_POINTER);
    *result = nullptr;
    if (call.Fails()) return call.Return(call.Failure());
    if (closed()) return call.Return(kClosed);
    auto* captureItem = dynamic_cast<CaptureItem*>(item);
    if (!captureItem) return call.Return(E_INVALIDARG);
    if (call.WithoutObject()) return call.Return(S_OK);
    try {
        std::uint32_t sessionSerial = 0;
        *result = MakeCaptureSession(*this, captureItem->window(), sessionSerial).detach();
        call.Created(sessionSerial);
        return call.Return(S_OK);
    } catch (...) {
        return call.Return(E_OUTOFMEMORY);
    }
}

// A second Close finds nothing left to drop and succeeds again. A failure set by a test returns
// before MarkClosed, so the pool then stays open.
HRESULT FramePool::Close() {
    Call call(Step::ClosePool, {}, serial());
    if (call.Fails()) return call.Return(call.Failure());
    // Marked before the lock is taken: a StartProducing that gets the lock first is undone below,
    // and one that gets it later sees closed() and leaves producing_ false.
    MarkClosed();
    // Declared outside the locked block so that the swapped-out buffers and frames are released
    // after the mutex is free.
    std::vector<std::shared_ptr<PoolBuffer>> buffers;
    std::deque<FrameRecord> ready;
    {
        std::lock_guard lock(mutex_);
        producing_ = false;
        buffers.swap(buffers_);
        ready.swap(ready_);
    }
    return call.Return(S_OK);
}

HRESULT FramePool::GetWeakReference(abi::IWeakReference** reference) {
    // The qualification is needed: the bare name would find this member function instead of the
    // free one.
    return standin::GetWeakReference(*this, Identity(), Step::GetPoolWeakReference, reference);
}

void FramePool::StartProducing(HWND window) {
    std::lock_guard lock(mutex_);
    window_ = window;
    producing_ = !closed();
}

// Frames already in ready_ stay there and can still be taken.
void FramePool::StopProducing() {
    std::lock_guard lock(mutex_);
    producing_ = false;
}

void FramePool::Produce() noexcept {
    // An exception leaving this noexcept function would end the process, so a tick that throws is
    // swallowed.
    try {
        FrameRecord record;
        if (!MakeFrame(record)) return;
        {
            std::lock_guard lock(mutex_);
            // MakeFrame has let go of the lock, so a stop or Close may have come since; checking
            // again keeps a late frame out of a queue that Close has emptied.
            if (!producing_) return;
            ready_.push_back(std::move(record));
        }
        // Raised without the lock, because a handler normally calls TryGetNextFrame, which locks
        // the same non-recursive mutex. The predicate lets a pool closed meanwhile be noticed.
        Raise(frameArrived_, Step::InvokeFrameArrived, static_cast<abi::IDirect3D11CaptureFramePool*>(this), serial(),
              [this] { return !closed(); });
        CountFrameDelivery();
    } catch (...) {
    }
}

// A count of 1 means that only buffers_ holds the buffer. The caller must hold mutex_, which keeps
// buffers_ from being replaced during the search; a frame released on another thread at that
// moment merely makes its buffer free for a later tick.
std::shared_ptr<PoolBuffer> FramePool::FreeBuffer() const {
    for (const auto& buffer : buffers_) {
        if (buffer.use_count() == 1) return buffer;
    }
    return nullptr;
}

// Writes the next frame's pixels into a free buffer, under the pool's lock so that a
// Close or Recreate on another thread waits for it.
bool FramePool::MakeFrame(FrameRecord& record) {
    std::lock_guard lock(mutex_);
    // Tested before a scripted frame is taken, so that a stopped pool does not use up one meant
    // for another.
    if (!producing_) return false;
    std::optional<ScriptedFrame> scripted;
    if (CurrentFrameSource() == FrameSource::Scripted) {
        scripted = TakeScriptedFrame();
        if (!scripted) return false;
    } else if (!IsWindow(window_)) {
        return false;
    }
    std::shared_ptr<PoolBuffer> buffer = FreeBuffer();
    // A scripted frame sets its own texture size, which may differ from the size the pool was made
    // with.
    const int width = scripted ? scripted->width : size_.Width;
    const int height = scripted ? scripted->height : size_.Height;
    if (!buffer || width <= 0 || height <= 0 ||
        !EnsureTexture(d3dDevice_.get(), *buffer, width, height, FrameTexturesMappable())) {
        // The frame has already left the script queue, so it is handed back; with all buffers in
        // use it would otherwise be lost.
        if (scripted) ReturnScriptedFrame(std::move(*scripted));
        return false;
    }
    ComPtr<ID3D11DeviceContext> context;
    d3dDevice_->GetImmediateContext(context.put());
    if (scripted) {
        const std::size_t tightPitch = static_cast<std::size_t>(width) * 4;
        std::vector<std::uint8_t> black;
        const std::uint8_t* pixels = scripted->pixels.data();
        std::size_t pitch = static_cast<std::size_t>(scripted->rowPitch);
        if (scripted->pixels.empty()) {
            black.assign(tightPitch * height, 0);
            pixels = black.data();
            pitch = tightPitch;
        } else if (pitch < tightPitch || scripted->pixels.size() < pitch * (height - 1) + tightPitch) {
            return false;
        }
        if (!WritePixels(context.get(), *buffer, pixels, pitch)) return false;
        record.contentSize = {scripted->contentWidth, scripted->contentHeight};
        record.systemRelativeTime = scripted->systemRelativeTime;
    } else {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * 4);
        const std::optional<abi::SizeInt32> contentSize = ReadWindowPixels(window_, width, height, image.data());
        if (!contentSize) return false;
        record.contentSize = *contentSize;
        if (!WritePixels(context.get(), *buffer, image.data(), static_cast<std::size_t>(width) * 4)) return false;
        record.systemRelativeTime = SystemRelativeTimeNow();
    }
    // Set last: the record's hold marks the buffer as in use, while on the failing paths above the
    // local pointer goes away and the buffer is free again.
    record.buffer = std::move(buffer);
    return true;
}

void* FramePool::Interface(REFIID iid) noexcept {
    // Each interface is a separate base with its own vtable, so the cast must name it before the
    // pointer turns into void*.
    if (iid == __uuidof(abi::IDirect3D11CaptureFramePool)) return static_cast<abi::IDirect3D11CaptureFramePool*>(this);
    if (iid == __uuidof(abi::IClosable)) return static_cast<abi::IClosable*>(this);
    if (iid == __uuidof(abi::IWeakReferenceSource)) return static_cast<abi::IWeakReferenceSource*>(this);
    return nullptr;
}

// Only this query is journaled and can be made to fail; the others are answered without an entry.
std::optional<Step> FramePool::QueryStep(REFIID iid) const noexcept {
    if (iid == __uuidof(abi::IWeakReferenceSource)) return Step::QueryPoolWeakReferenceSource;
    return std::nullopt;
}

// The queue belongs to no single pool: the next producing pool that reaches TakeScriptedFrame gets
// the frame.
void PushFrame(ScriptedFrame frame) { QueueScriptedFrame(std::move(frame)); }

}  // namespace wgc::standin
