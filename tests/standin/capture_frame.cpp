/*
 * Implements a captured frame and the surface it hands out, both over a buffer shared with the
 * pool by std::shared_ptr. The frame passes a share of its buffer to each surface it makes, so
 * closing the frame does not close a surface obtained earlier. Once an object is closed, its
 * getters return kClosed. Calls that the controls can make fail go through a Call, which supplies
 * the failure and passes on the result.
 */
#include "capture_frame.h"

#include "object_base.h"

#include <mutex>

namespace wgc::standin {
namespace {

// Holds a buffer until it is closed or released; every method but Close then fails as closed.
class HeldBuffer {
public:
    explicit HeldBuffer(std::shared_ptr<PoolBuffer> buffer) noexcept : buffer_(std::move(buffer)) {}

    // Returns a share of its own, so the caller's buffer stays alive even if another thread closes
    // the object meanwhile. Null means closed.
    std::shared_ptr<PoolBuffer> get() const {
        std::lock_guard lock(mutex_);
        return buffer_;
    }
    void Release() {
        // Declared before the lock so that it is destroyed after it: if this was the last share,
        // the buffer is freed with the mutex already unlocked. A second call finds null and
        // changes nothing.
        std::shared_ptr<PoolBuffer> released;
        std::lock_guard lock(mutex_);
        released.swap(buffer_);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<PoolBuffer> buffer_;
};

class CaptureSurface final
    : public Object<abi::IDirect3DSurface, abi::IClosable, abi::IDirect3DDxgiInterfaceAccess> {
public:
    explicit CaptureSurface(std::shared_ptr<PoolBuffer> buffer) : Object(Kind::Surface), buffer_(std::move(buffer)) {}

    HRESULT STDMETHODCALLTYPE get_Description(abi::Direct3DSurfaceDescription* value) override {
        if (!value) return E_POINTER;
        std::shared_ptr<PoolBuffer> buffer = buffer_.get();
        // The size is kept in the buffer, so nothing can be described after closing.
        if (!buffer) return kClosed;
        *value = {buffer->width, buffer->height, abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, 1, 0};
        return S_OK;
    }
    // Can be repeated: a later call finds no buffer and still returns S_OK.
    HRESULT STDMETHODCALLTYPE Close() override {
        MarkClosed();
        buffer_.Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID iid, void** object) override {
        Call call(Step::GetInterface, iid == __uuidof(ID3D11Texture2D) ? "ID3D11Texture2D" : "other", serial());
        if (!object) return call.Return(E_POINTER);
        *object = nullptr;
        if (call.Fails()) return call.Return(call.Failure());
        // Holding this share keeps the texture valid through QueryInterface, even against a
        // concurrent Close.
        std::shared_ptr<PoolBuffer> buffer = buffer_.get();
        if (!buffer) return call.Return(kClosed);
        // Reports success while the output stays null, so a caller can be tested against a missing
        // object.
        if (call.WithoutObject()) return call.Return(S_OK);
        // QueryInterface adds a reference, so the caller's texture outlives this surface and its
        // share of the buffer. An interface the texture lacks gives the texture's own error.
        return call.Return(buffer->texture->QueryInterface(iid, object));
    }

private:
    void* Interface(REFIID iid) noexcept override {
        // The casts matter: each interface is a separate base with its own address, so a bare this
        // would not do.
        if (iid == __uuidof(abi::IDirect3DSurface)) return static_cast<abi::IDirect3DSurface*>(this);
        if (iid == __uuidof(abi::IClosable)) return static_cast<abi::IClosable*>(this);
        if (iid == __uuidof(abi::IDirect3DDxgiInterfaceAccess)) {
            return static_cast<abi::IDirect3DDxgiInterfaceAccess*>(this);
        }
        return nullptr;
    }

    HeldBuffer buffer_;
};

class CaptureFrame final : public Object<abi::IDirect3D11CaptureFrame, abi::IClosable> {
public:
    explicit CaptureFrame(FrameRecord record)
        : Object(Kind::Frame),
          buffer_(std::move(record.buffer)),
          contentSize_(record.contentSize),
          systemRelativeTime_(record.systemRelativeTime) {}

    // Every successful call makes a new surface with its own serial and its own share of the
    // buffer; surfaces are not cached.
    HRESULT STDMETHODCALLTYPE get_Surface(abi::IDirect3DSurface** value) override {
        Call call(Step::GetSurface, {}, serial());
        if (!value) return call.Return(E_POINTER);
        *value = nullptr;
        if (call.Fails()) return call.Return(call.Failure());
        std::shared_ptr<PoolBuffer> buffer = buffer_.get();
        if (!buffer) return call.Return(kClosed);
        if (call.WithoutObject()) return call.Return(S_OK);
        // Making the surface can throw, and no exception may cross a COM method, so it becomes an
        // HRESULT here.
        try {
            auto surface = MakeObject<CaptureSurface>(std::move(buffer));
            // The serial has to be read before detach, which leaves surface empty and passes its
            // reference to the caller.
            call.Created(surface->serial());
            *value = surface.detach();
            return call.Return(S_OK);
        } catch (...) {
            return call.Return(E_OUTOFMEMORY);
        }
    }
    HRESULT STDMETHODCALLTYPE get_SystemRelativeTime(abi::TimeSpan* value) override {
        Call call(Step::GetSystemRelativeTime, {}, serial());
        if (!value) return call.Return(E_POINTER);
        if (call.Fails()) return call.Return(call.Failure());
        // The time and the size are plain members that survive Close, so closed() must be asked;
        // there is no missing buffer to give it away.
        if (closed()) return call.Return(kClosed);
        value->Duration = systemRelativeTime_;
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_ContentSize(abi::SizeInt32* value) override {
        Call call(Step::GetContentSize, {}, serial());
        if (!value) return call.Return(E_POINTER);
        if (call.Fails()) return call.Return(call.Failure());
        if (closed()) return call.Return(kClosed);
        *value = contentSize_;
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        Call call(Step::CloseFrame, {}, serial());
        // A set-up failure returns before anything changes, so the frame stays open and keeps its
        // buffer.
        if (call.Fails()) return call.Return(call.Failure());
        MarkClosed();
        buffer_.Release();
        return call.Return(S_OK);
    }

private:
    void* Interface(REFIID iid) noexcept override {
        if (iid == __uuidof(abi::IDirect3D11CaptureFrame)) return static_cast<abi::IDirect3D11CaptureFrame*>(this);
        if (iid == __uuidof(abi::IClosable)) return static_cast<abi::IClosable*>(this);
        return nullptr;
    }

    HeldBuffer buffer_;
    abi::SizeInt32 contentSize_;
    std::int64_t systemRelativeTime_;
};

}  // namespace

// Fills in serial so that the caller can name the frame without knowing its class.
ComPtr<abi::IDirect3D11CaptureFrame> MakeCaptureFrame(FrameRecord record, std::uint32_t& serial) {
    auto frame = MakeObject<CaptureFrame>(std::move(record));
    serial = frame->serial();
    // The reference moves from frame to the result without a change in the count; serial was read
    // first because frame is empty afterwards.
    return ComPtr<abi::IDirect3D11CaptureFrame>::Adopt(frame.detach());
}

}  // namespace wgc::standin
