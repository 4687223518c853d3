/*
 * Plays the platform's capture session, a thin switch on a frame pool. StartCapture tells the pool
 * to produce frames of the window, Close tells it to stop, and the cursor setting is merely
 * stored. Once closed, a session answers kClosed to everything but another Close.
 */
#include "capture_session.h"

#include "frame_pool.h"

#include <atomic>

namespace wgc::standin {
namespace {

class CaptureSession final
    : public Object<abi::IGraphicsCaptureSession, abi::IGraphicsCaptureSession2, abi::IClosable> {
public:
    CaptureSession(FramePool& pool, HWND window)
        : Object(Kind::CaptureSession), pool_(ComPtr<FramePool>::Borrow(&pool)), window_(window) {}

    HRESULT STDMETHODCALLTYPE StartCapture() override {
        Call call(Step::StartCapture, {}, serial());
        if (call.Fails()) return call.Return(call.Failure());
        // Comes after the injected failure and before the pool is touched, so a closed session
        // cannot set the pool going again.
        if (closed()) return call.Return(kClosed);
        pool_->StartProducing(window_);
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_IsCursorCaptureEnabled(boolean* value) override {
        // Unlike the setter, the getter opens no Call, so it leaves no journal entry and cannot be
        // made to fail.
        if (!value) return E_POINTER;
        if (closed()) return kClosed;
        *value = cursorCaptureEnabled_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsCursorCaptureEnabled(boolean value) override {
        Call call(Step::PutIsCursorCaptureEnabled, "value=" + std::to_string(value), serial());
        if (call.Fails()) return call.Return(call.Failure());
        if (closed()) return call.Return(kClosed);
        cursorCaptureEnabled_ = value;
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        Call call(Step::CloseSession, {}, serial());
        if (call.Fails()) return call.Return(call.Failure());
        // Marked before the pool stops, so a StartCapture that begins later is refused. A repeated
        // Close passes through the same steps and returns S_OK again, which the lifecycle tests
        // count on.
        MarkClosed();
        pool_->StopProducing();
        return call.Return(S_OK);
    }

private:
    void* Interface(REFIID iid) noexcept override {
        if (iid == __uuidof(abi::IGraphicsCaptureSession)) return static_cast<abi::IGraphicsCaptureSession*>(this);
        if (iid == __uuidof(abi::IGraphicsCaptureSession2)) return static_cast<abi::IGraphicsCaptureSession2*>(this);
        if (iid == __uuidof(abi::IClosable)) return static_cast<abi::IClosable*>(this);
        return nullptr;
    }
    std::optional<Step> QueryStep(REFIID iid) const noexcept override {
        if (iid == __uuidof(abi::IGraphicsCaptureSession2)) return Step::QueryCaptureSession2;
        return std::nullopt;
    }

    // A strong reference: the pool stays alive as long as the session, so Close can still reach it
    // after its other owners have released it.
    ComPtr<FramePool> pool_;
    HWND window_;
    // GDI leaves the cursor out of every picture, so the switch changes no frame.
    std::atomic<boolean> cursorCaptureEnabled_{1};
};

}  // namespace

ComPtr<abi::IGraphicsCaptureSession> MakeCaptureSession(FramePool& pool, HWND window, std::uint32_t& serial) {
    auto session = MakeObject<CaptureSession>(pool, window);
    serial = session->serial();
    // Hands over the reference made above without adding another, so the caller becomes its owner.
    return ComPtr<abi::IGraphicsCaptureSession>::Adopt(session.detach());
}

}  // namespace wgc::standin
